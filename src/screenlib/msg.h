#pragma once

#include <cstddef>
#include <span>
#include <string>
#include <string_view>

#include "console/value.h"
#include "platform/api.h"

// The message box's helpers: the longest text of an array, and the turning of
// C++ arguments into the system's values.
IRA60_API_BEGIN
namespace ira::screenlib {

// The length of the longest text element; other elements are skipped; 0 when
// there is no text element.
std::size_t BIGELEM(std::span<const console::Value> array);

// Widest message box text: LENMESS 77 puts the box at columns 0..79. Longer text
// lines are cut to LENMESS - 1 characters so they stay inside the box.
inline constexpr std::size_t kMaxLenmess = 77;

namespace msg_args {
// An argument of MSG as a value: texts, numbers (width 10, no decimals), logicals.
inline console::Value value_of(const console::Value& v) {
  return v;
}
inline console::Value value_of(const std::string& s) {
  return console::Value{s};
}
inline console::Value value_of(std::string_view s) {
  return console::Value{std::string(s)};
}
inline console::Value value_of(const char* s) {
  return console::Value{std::string(s)};
}
inline console::Value value_of(bool b) {
  return console::Value{b};
}
inline console::Value value_of(double d) {
  return console::Value{console::Number{d}};
}
inline console::Value value_of(int n) {
  return console::Value{console::Number{static_cast<double>(n)}};
}
}  // namespace msg_args

}  // namespace ira::screenlib
IRA60_API_END
