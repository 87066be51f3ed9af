#include "console/format.h"

#include <locale.h>
#include <stdlib.h>

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdio>
#include <cstdlib>
#include <limits>
#include <string_view>

#include "console/characters.h"

namespace ira::console {

namespace {

constexpr int kMaxWidth = 255;

constexpr int kDefaultWidth = 10;
constexpr int kSignificantDigits = 16;
// The longest number the text-to-number conversion reads, sign and point included.
constexpr std::size_t kMaxNumberLength = 64;

// The decimal digits of |number| rounded half up at `decimals` places, as the digits of
// |number| x 10^decimals (so "268" for 2.675 at 2 places). The rounding works on the
// 16-significant-digit form, so values like 2.675 that binary cannot hold round as written.
// `integer_digits` is the number of digits before the point in that form (<= 0 for
// numbers below 1); the caller has checked it is small enough to write.
std::string rounded_digits(const char* mantissa, int integer_digits, int decimals) {
  // Digit i of the mantissa stands for 10^(integer_digits - 1 - i); the last kept digit
  // is the one for 10^-decimals.
  const long long kept = static_cast<long long>(integer_digits) + decimals;
  std::string digits;
  for (long long i = 0; i < kept; ++i) digits += i < kSignificantDigits ? mantissa[i] : '0';
  // A digit left of the mantissa is a leading zero, which never rounds up.
  const char next = (kept >= 0 && kept < kSignificantDigits) ? mantissa[kept] : '0';
  if (next >= '5') {
    int i = static_cast<int>(digits.size()) - 1;
    for (; i >= 0 && digits[static_cast<std::size_t>(i)] == '9'; --i)
      digits[static_cast<std::size_t>(i)] = '0';
    if (i >= 0)
      ++digits[static_cast<std::size_t>(i)];
    else
      digits.insert(digits.begin(), '1');
  }
  return digits;
}

// The number text written for a picture: width 10, or 10 + the point + the decimals.
std::string picture_text(double number, int decimals) {
  const int width = decimals > 0 ? kDefaultWidth + decimals + 1 : kDefaultWidth;
  return number_to_text(number, width, decimals);
}

// The places the integer part of a picture text needs, its sign included; a lone 0
// needs none. A text of asterisks did not fit its width at all.
int integer_places_needed(const std::string& text, int decimals) {
  if (text.find('*') != std::string::npos) return std::numeric_limits<int>::max();
  const std::size_t end = text.size() - (decimals > 0 ? static_cast<std::size_t>(decimals) + 1 : 0);
  const std::size_t start = std::min(text.find_first_not_of(' '), end);
  const std::string_view integer = std::string_view(text).substr(start, end - start);
  return integer == "0" ? 0 : static_cast<int>(integer.size());
}

// The picture text cut to the placeholders of a picture.
std::string picture_source(const std::string& text, int integer_places) {
  if (integer_places <= kDefaultWidth)
    return text.substr(static_cast<std::size_t>(kDefaultWidth - integer_places));
  // A picture with more than ten integer places gets blanks in front, as if the number
  // had been written that wide, so it stays aligned on the point.
  return std::string(static_cast<std::size_t>(integer_places - kDefaultWidth), ' ') + text;
}

// A number too large for its picture: every placeholder and comma shows "*", so no
// digit of a wrong amount is shown; the point and the other literals stay.
std::string overflow_picture(std::string_view picture) {
  std::string out(picture);
  for (char& c : out)
    if (is_number_placeholder(c) || c == ',') c = '*';
  return out;
}

}  // namespace

std::string number_to_text(double number, int width, int decimals) {
  if (width <= 0) width = kDefaultWidth;
  // Widths travel in one byte in stored values; wider ones would only cost memory.
  if (width > kMaxWidth) width = kMaxWidth;
  if (decimals < 0) decimals = 0;
  if (decimals >= width) decimals = width - 1;
  const auto too_long = [width] { return std::string(static_cast<std::size_t>(width), '*'); };
  if (!std::isfinite(number)) return too_long();

  // "d.ddddddddddddddde+XXX": at most 23 characters for any finite double.
  char form[32];
  std::snprintf(form, sizeof form, "%.*e", kSignificantDigits - 1, std::fabs(number));
  const char mantissa[kSignificantDigits] = {
      form[0], form[2],  form[3],  form[4],  form[5],  form[6],  form[7],  form[8],
      form[9], form[10], form[11], form[12], form[13], form[14], form[15], form[16]};
  const int exponent = std::atoi(form + kSignificantDigits + 2);
  const int integer_digits = exponent + 1;
  // The integer part alone already has more digits than fit; this also keeps numbers
  // like 1e300 from building long digit strings.
  if (integer_digits > width) return too_long();

  std::string digits = rounded_digits(mantissa, integer_digits, decimals);
  const std::size_t point = static_cast<std::size_t>(decimals);
  // At least one integer digit, "0" when the integer part is 0.
  if (digits.size() < point + 1) digits.insert(0, point + 1 - digits.size(), '0');

  std::string text;
  if (std::signbit(number) && digits.find_first_not_of('0') != std::string::npos) text += '-';
  text.append(digits, 0, digits.size() - point);
  if (decimals > 0) {
    text += '.';
    text.append(digits, digits.size() - point, point);
  }
  if (text.size() > static_cast<std::size_t>(width)) return too_long();
  return std::string(static_cast<std::size_t>(width) - text.size(), ' ') + text;
}

double text_to_number(std::string_view text) {
  std::size_t i = 0;
  while (i < text.size() &&
         (text[i] == ' ' || text[i] == '\t' || text[i] == '\r' || text[i] == '\n'))
    ++i;
  const std::string_view rest = text.substr(i, kMaxNumberLength);

  std::size_t j = 0;
  bool negative = false;
  if (j < rest.size() && (rest[j] == '+' || rest[j] == '-')) negative = rest[j++] == '-';
  std::string digits;
  while (j < rest.size() && is_digit(rest[j])) digits += rest[j++];
  bool any_digit = !digits.empty();
  if (digits.empty()) digits = "0";
  if (j < rest.size() && rest[j] == '.') {
    ++j;
    std::string fraction;
    while (j < rest.size() && is_digit(rest[j])) fraction += rest[j++];
    if (!fraction.empty()) {
      any_digit = true;
      digits += '.' + fraction;
    }
  }
  if (!any_digit) return 0.0;

  // Read in the C locale whatever the process's: '.' is the decimal point. The C
  // library's reader, correctly rounded; the C++ runtime's would load the maths
  // library at start-up for a rounding-mode call the program never makes.
  static const locale_t c_numbers = newlocale(LC_NUMERIC_MASK, "C", locale_t{});
  const double value = strtod_l(digits.c_str(), nullptr, c_numbers);
  return negative ? -value : value;
}

namespace {

// How many number placeholders a picture has before its first "." and after it.
struct PicturePlaces {
  int integer = 0;
  int decimals = 0;
};

PicturePlaces picture_places(std::string_view picture) {
  const std::size_t first_point = picture.find('.');
  PicturePlaces places;
  for (std::size_t i = 0; i < picture.size(); ++i) {
    if (!is_number_placeholder(picture[i])) continue;
    if (first_point == std::string_view::npos || i < first_point)
      ++places.integer;
    else
      ++places.decimals;
  }
  return places;
}

// The output of the picture's "," at i: a comma after a digit, else what came
// before it again; a sign before it moves next to the digits that follow.
void put_comma(std::string& out, std::string_view picture, std::size_t i) {
  const char previous = out.empty() ? ' ' : out.back();
  if (is_digit(previous)) {
    out += ',';
  } else if (previous == '-' || previous == '+') {
    const char before = picture[i - 1];
    out.back() = (before == '$' || before == '*') ? before : ' ';
    out += previous;
  } else {
    out += previous;
  }
}

}  // namespace

std::string number_with_picture(double number, std::string_view picture) {
  const PicturePlaces places = picture_places(picture);
  const std::string full = picture_text(number, places.decimals);
  if (integer_places_needed(full, places.decimals) > places.integer)
    return overflow_picture(picture);
  const std::string text = picture_source(full, places.integer);

  // Every picture character gives exactly one output character; a text that runs out
  // (only possible for odd pictures) gives blanks.
  std::string out;
  out.reserve(picture.size());
  std::size_t t = 0;
  auto next = [&]() { return t < text.size() ? text[t++] : ' '; };
  for (std::size_t i = 0; i < picture.size(); ++i) {
    const char p = picture[i];
    switch (p) {
      case '9':
      case '#':
        out += next();
        break;
      case '$':
      case '*': {
        const char c = next();
        out += c == ' ' ? p : c;
        break;
      }
      case '.':
        // Only the text's own point is passed over; a second "." in the picture finds a
        // decimal digit there and leaves it for the placeholders that follow.
        out += '.';
        if (t < text.size() && text[t] == '.') ++t;
        break;
      case ',':
        put_comma(out, picture, i);
        break;
      default:
        out += p;
        break;
    }
  }
  return out;
}

std::string text_with_picture(std::string_view text, std::string_view picture) {
  const std::size_t length = std::min(text.size(), picture.size());
  std::string out;
  out.reserve(length);
  for (std::size_t i = 0; i < length; ++i) {
    const char c = text[i];
    switch (picture[i]) {
      case '!':
        out += (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c;
        break;
      case 'Y':
        out += (c == 'Y' || c == 'y' || c == 'T' || c == 't') ? 'Y' : 'N';
        break;
      case '9':
      case '#':
      case 'A':
      case 'L':
      case 'N':
      case 'X':
        out += c;
        break;
      default:
        out += picture[i];
        break;
    }
  }
  return out;
}

std::string default_text(const Value& value) {
  if (const auto* text = std::get_if<std::string>(&value)) return *text;
  if (const auto* logical = std::get_if<bool>(&value)) return *logical ? "T" : "F";
  if (const auto* number = std::get_if<Number>(&value)) {
    // The width is the whole width, the point and the decimals included.
    return number_to_text(number->value, number->width, number->decimals);
  }
  return "";
}

std::string value_with_picture(const Value& value, std::string_view picture) {
  if (picture.empty()) return default_text(value);
  if (const auto* number = std::get_if<Number>(&value))
    return number_with_picture(number->value, picture);
  if (const auto* text = std::get_if<std::string>(&value)) return text_with_picture(*text, picture);
  if (const auto* logical = std::get_if<bool>(&value))
    return text_with_picture(*logical ? "T" : "F", picture);
  return "";
}

}  // namespace ira::console
