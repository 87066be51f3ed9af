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

}  // namespace

std::optional<double> field_value(std::string_view text, std::string_view picture) {
  const std::size_t point = picture.find('.');
  int before = 0;
  int after = 0;
  for (std::size_t i = 0; i < picture.size(); ++i) {
    if (console::is_number_placeholder(picture[i]))
      ++(point != std::string_view::npos && i > point ? after : before);
  }
  // A sign takes a place of its own, as when it is typed into the field.
  std::size_t i = 0;
  int places = 0;
  if (i < text.size() && (text[i] == '+' || text[i] == '-')) ++i, ++places;
  const std::optional<int> digits =
      whole_digits(text, picture.find(',') != std::string_view::npos, i);
  if (!digits) return std::nullopt;
  places += *digits;
  int decimals = 0;
  if (i < text.size() && text[i] == '.') {
    if (point == std::string_view::npos) return std::nullopt;
    ++i;
    while (i < text.size() && std::isdigit(static_cast<unsigned char>(text[i]))) ++i, ++decimals;
  }
  if (i != text.size() || *digits + decimals == 0) return std::nullopt;
  if (places > before || decimals > after) return std::nullopt;
  std::string plain(text);
  std::erase(plain, ',');
  return console::text_to_number(plain);
}

}  // namespace ira::main
