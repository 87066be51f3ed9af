#include "main/field_value.h"

#include <cctype>
#include <cstddef>
#include <string>

#include "console/format.h"

namespace ira::main {
namespace {

// Reads the digits before the point from `i` on; their number, or std::nullopt
// when commas (allowed where the picture has one, as the field shows them) do
// not stand between groups of three digits, the first of one to three ("2,000").
std::optional<int> whole_digits(std::string_view text, bool separators, std::size_t& i) {
  int digits = 0;
  int group = 0;
  bool grouped = false;
  for (; i < text.size(); ++i) {
    if (std::isdigit(static_cast<unsigned char>(text[i]))) {
      ++digits, ++group;
    } else if (separators && text[i] == ',') {
      if (group == 0 || group > 3 || (grouped && group != 3)) return std::nullopt;
      grouped = true;
      group = 0;
    } else {
      break;
    }
  }
  if (grouped && group != 3) return std::nullopt;
  return digits;
}

// Reads a point and the digits after it from `i` on, where the text has a point
// there; their number (0 without a point), or std::nullopt when the picture has
// no point for it.
std::optional<int> decimal_digits(std::string_view text, bool point, std::size_t& i) {
  if (i >= text.size() || text[i] != '.') return 0;
  if (!point) return std::nullopt;
  int digits = 0;
  for (++i; i < text.size() && std::isdigit(static_cast<unsigned char>(text[i])); ++i) ++digits;
  return digits;
}

// The number placeholders of a picture before its point and after it.
struct Places {
  int before = 0, after = 0;
};

Places places_of(std::string_view picture) {
  const std::size_t point = picture.find('.');
  Places places;
  for (std::size_t i = 0; i < picture.size(); ++i) {
    if (console::is_number_placeholder(picture[i]))
      ++(point != std::string_view::npos && i > point ? places.after : places.before);
  }
  return places;
}

}  // namespace

std::optional<double> field_value(std::string_view text, std::string_view picture) {
  // A sign takes a place of its own, as when it is typed into the field.
  const bool sign = !text.empty() && (text[0] == '+' || text[0] == '-');
  std::size_t i = sign ? 1 : 0;
  const std::optional<int> digits =
      whole_digits(text, picture.find(',') != std::string_view::npos, i);
  if (!digits) return std::nullopt;
  const std::optional<int> decimals =
      decimal_digits(text, picture.find('.') != std::string_view::npos, i);
  if (!decimals || i != text.size() || *digits + *decimals == 0) return std::nullopt;
  const Places room = places_of(picture);
  if ((sign ? 1 : 0) + *digits > room.before || *decimals > room.after) return std::nullopt;
  std::string plain(text);
  std::erase(plain, ',');
  return console::text_to_number(plain);
}

}  // namespace ira::main
