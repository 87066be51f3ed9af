#include "screenlib/standard.h"

#include <algorithm>

namespace ira::screenlib {

namespace {

// The colour index of a name: (p - 1) / 4 in real arithmetic, p being the 1-based
// position of its first occurrence in COLST; 0 for a name that is not there.
double colour_index(std::string_view name) {
  if (name.empty()) return 0;
  const std::size_t at = COLST.find(name);
  if (at == std::string_view::npos) return 0;
  return static_cast<double>(at) / 4.0;
}

}  // namespace

std::string TAKEOUT(std::string_view text, std::string_view delimiter, long long n) {
  if (n < 1) return "";
  if (delimiter.empty()) return n == 1 ? std::string(text.substr(0, kTakeoutMax)) : "";
  const char d = delimiter.front();
  std::size_t start = 0;
  for (long long field = 1; field < n; ++field) {
    const std::size_t at = text.find(d, start);
    if (at == std::string_view::npos) return "";
    start = at + 1;
  }
  const std::size_t end = text.find(d, start);
  const std::size_t length = (end == std::string_view::npos ? text.size() : end) - start;
  return std::string(text.substr(start, std::min(length, kTakeoutMax)));
}

int STANDARD(std::string_view colour_string) {
  const std::string pair = TAKEOUT(colour_string, ",", 1);
  const double fg = colour_index(TAKEOUT(pair, "/", 1));
  const double bg = colour_index(TAKEOUT(pair, "/", 2));
  // Every name of the table starts its own cell, so for them the sum is exact;
  // other substrings of COLST give fractions, dropped toward zero.
  return static_cast<int>(bg * 16 + fg);
}

int STANDARD(const console::Console& console) {
  return STANDARD(console.screen().SETCOLOR());
}

}  // namespace ira::screenlib
