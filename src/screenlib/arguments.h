#pragma once

#include <algorithm>
#include <cstdint>

#include "console/value.h"

// How the library's procedures read their numeric arguments.
namespace ira::screenlib {

using console::kWholeLimit;

// Bounds a whole number to +-kWholeLimit.
inline int bounded(int n) {
  return std::clamp(n, -kWholeLimit, kWholeLimit);
}

// The whole part of a number (fraction dropped), bounded; 0 for NaN.
inline int whole(double d) {
  return console::whole_part(d);
}

// The whole part of a numeric argument; an argument that is not a number counts as 0.
inline int whole(const console::Value& v) {
  return console::whole_part_or(v, 0);
}

// The low 8 bits of a number, as an attribute byte.
inline std::uint8_t low_byte(int n) {
  return static_cast<std::uint8_t>(n & 0xFF);
}

}  // namespace ira::screenlib
