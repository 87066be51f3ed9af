#pragma once

#include <cmath>
#include <string>
#include <variant>

// The system's dynamic values: no value, a text, a number, a logical or a date.
namespace ira::console {

// A number with the display width and decimals it is written with when it has no picture.
struct Number {
  double value = 0;
  int width = 10;
  int decimals = 0;
  friend bool operator==(const Number&, const Number&) = default;
};

// A date, as a day number. Settings files may hold dates; nothing in the system
// writes one, so a date's display form is empty.
struct Date {
  double day = 0;
  friend bool operator==(const Date&, const Date&) = default;
};

// Texts are byte strings of code page 437 characters; they may hold any byte, 0 included.
using Value = std::variant<std::monostate, std::string, Number, bool, Date>;

inline bool is_text(const Value& v) {
  return std::holds_alternative<std::string>(v);
}
inline bool is_number(const Value& v) {
  return std::holds_alternative<Number>(v);
}
inline bool is_logical(const Value& v) {
  return std::holds_alternative<bool>(v);
}
inline bool has_value(const Value& v) {
  return !std::holds_alternative<std::monostate>(v);
}

// The number, or 0 when the value is not a number.
inline double number_or_zero(const Value& v) {
  const auto* n = std::get_if<Number>(&v);
  return n ? n->value : 0.0;
}

// Whole numbers taken from values stay within this bound: far outside the screen,
// yet small enough that coordinate sums and products cannot overflow.
inline constexpr int kWholeLimit = 1'000'000'000;

// The whole part of a number (fraction dropped), bounded to +-kWholeLimit; 0 for
// NaN. Callers that need a narrower range (a screen position) clamp the result.
inline int whole_part(double d) {
  if (std::isnan(d)) return 0;
  if (d >= kWholeLimit) return kWholeLimit;
  if (d <= -kWholeLimit) return -kWholeLimit;
  return static_cast<int>(std::trunc(d));
}

// The whole part of a numeric value, or `fallback` when it is not a number.
inline int whole_part_or(const Value& v, int fallback) {
  const auto* n = std::get_if<Number>(&v);
  return n ? whole_part(n->value) : fallback;
}

}  // namespace ira::console
