#pragma once

#include <cstddef>
#include <string>
#include <string_view>

#include "console/console.h"
#include "platform/api.h"

// Colour attribute conversion: the standard pair of the current colour string as
// an attribute byte, and the field extractor it uses.
IRA60_API_BEGIN
namespace ira::screenlib {

// The colour-name table: sixteen cells of four characters; a name's cell number is
// its colour index.
inline constexpr std::string_view COLST =
    "N...B...G...BG..R...BR..GR..W...N+..B+..G+..BG+.R+..BR+.GR+.W+..";

// TAKEOUT keeps at most this many characters of a field.
inline constexpr std::size_t kTakeoutMax = 999;

// Field n (from 1) of `text`, fields being separated by the first character of
// `delimiter`; "" for a field number out of range. Longer fields are cut to 999.
std::string TAKEOUT(std::string_view text, std::string_view delimiter, long long n);

// The attribute number of the standard pair of a colour string in its canonical
// text: 16 x background index + foreground index. A name not in COLST (blink, "I",
// "U", "X", a colour number, an empty background) counts as index 0, black, so
// that the result is always a valid attribute byte.
int STANDARD(std::string_view colour_string);

// STANDARD() of the console's current colour string.
int STANDARD(const console::Console& console);

}  // namespace ira::screenlib
IRA60_API_END
