#pragma once

#include <algorithm>
#include <cmath>
#include <cstdint>

#include "console/value.h"

// How the library's procedures read their numeric arguments.
namespace ira::screenlib {

// Whole numbers are kept within this bound: far outside the screen, yet small
// enough that coordinate sums and products cannot overflow.
inline constexpr int kWholeLimit = 1'000'000'000;

// Bounds a whole number to +-kWholeLimit.
inline int bounded(int n) {
  return std::clamp(n, -kWholeLimit, kWholeLimit);
}

// The whole part of a number (fraction dropped), bounded; 0 for NaN.
inline int whole(double d) {
  if (std::isnan(d)) return 0;
  if (d >= kWholeLimit) return kWholeLimit;
  if (d <= -kWholeLimit) return -kWholeLimit;
  return static_cast<int>(std::trunc(d));
}

// The whole part of a numeric argument; an argument that is not a number counts as 0.
inline int whole(const console::Value& v) {
  return whole(console::number_or_zero(v));
}

// The low 8 bits of a number, as an attribute byte.
inline std::uint8_t low_byte(int n) {
  return static_cast<std::uint8_t>(n & 0xFF);
}

}  // namespace ira::screenlib
