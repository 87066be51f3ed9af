#pragma once

#include <cstddef>
#include <string>
#include <string_view>

#include "platform/api.h"
#include "screenlib/box_draw.h"

// The box handle that MAKEBOX returns and UNBOX consumes: the previous colour
// string padded to 30 characters, the saved area's top, left, bottom and right as
// two right-aligned decimal characters each, then the saved screen region of that
// area. It is a counted byte string; the region may hold any byte, 0 included.
IRA60_API_BEGIN
namespace ira::screenlib {

inline constexpr std::size_t kColourField = 30;
inline constexpr std::size_t kHandleHeader = 38;  // colour field and the four coordinates
// The delays MAKEBOX gives XBXX and UNBOX gives IMBOX.
inline constexpr int kExplodeDelay = 50;
inline constexpr int kPutBackDelay = 20;

// `text` padded on the right with blanks to `final_len` characters, or cut to them;
// a length below 0 counts as 0.
std::string ADDSPACE(std::string_view text, long long final_len);

// The area MAKEBOX saves: the box grown by one row and one column toward the
// shadow, clipped to the screen on the grown sides. Shadow positions without a
// shadow (0 and any other value than 1, 3, 7, 9) save the box itself.
Rect saved_area(Rect box, int position);

}  // namespace ira::screenlib
IRA60_API_END
