#pragma once

#include <chrono>
#include <string_view>

#include "console/console.h"
#include "console/value.h"
#include "platform/api.h"

// The imploding put-back: a saved screen region goes back onto the screen, the
// outer rows and columns first, closing in on the middle.
IRA60_API_BEGIN
namespace ira::screenlib {

// Length of one put-back pause pass. Closing the printer message box puts back its
// saved area, rows 8..15 and columns 20..57 (H 8, W 38), with delay 20: 8 x 38 =
// 304 row cells of 20 passes (6080) and 4 cycles x 2 columns x 8 cells = 64 column
// cells of 10 passes (640), 6720 passes; 200 ms / 6720 passes = 29.76 us a pass,
// so the box closes in about 0.2 s.
inline constexpr std::chrono::nanoseconds kPutBackPass{29'762};

// Puts `region`, the saved screen region of rows top..bottom and columns
// left..right, back cell by cell: a pause of `delay` passes after each row cell and
// of delay / 2 after each column cell. An inverted rectangle puts nothing back. Cells
// off the screen, and cells for which the region holds no bytes (it is short), are
// left as they are and get no pause.
void IMBOX(console::Console& console, int top, int left, int bottom, int right,
           std::string_view region, int delay);
// IMBOX with the system's values: numbers taken whole (a non-number counts as 0);
// a region that is not a text puts nothing back.
void IMBOX(console::Console& console, const console::Value& top, const console::Value& left,
           const console::Value& bottom, const console::Value& right, const console::Value& region,
           const console::Value& delay);

}  // namespace ira::screenlib
IRA60_API_END
