#pragma once

#include <string>
#include <string_view>

#include "console/value.h"
#include "platform/api.h"

// Number and text conversions and pictures.
IRA60_API_BEGIN
namespace ira::console {

// True for the placeholders of a number picture: "9", "#", "$" and "*".
constexpr bool is_number_placeholder(char c) {
  return c == '9' || c == '#' || c == '$' || c == '*';
}

// Number to text: rounds the 16-significant-digit form half up at `decimals`,
// right-aligns in `width`; too long gives `width` asterisks. Width <= 0 means 10,
// widths above 255 count as 255;
// decimals are clamped to 0..width-1.
std::string number_to_text(double number, int width, int decimals = 0);

// Text to number: the number at the start of the text, 0 when there is none.
double text_to_number(std::string_view text);

// A number written with a picture; the result is exactly as long as the picture. A
// number whose integer part (sign included) needs more places than the picture has
// shows "*" at every placeholder and comma.
std::string number_with_picture(double number, std::string_view picture);

// A text written with a picture; stops when the text or the picture ends.
std::string text_with_picture(std::string_view text, std::string_view picture);

// A value written without a picture (its default display form).
std::string default_text(const Value& value);

// A value written with a picture; an empty picture gives the default form.
std::string value_with_picture(const Value& value, std::string_view picture);

}  // namespace ira::console
IRA60_API_END
