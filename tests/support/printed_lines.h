#pragma once

#include <string>
#include <vector>

namespace ira::testing {

// A printer's bytes split into printed lines at each CR LF. What follows the
// last CR LF (the closing eject, for a whole report) stays on the last line; a
// lone CR or LF stays inside its line.
inline std::vector<std::string> printed_lines(const std::string& bytes) {
  std::vector<std::string> lines(1);
  for (std::size_t i = 0; i < bytes.size(); ++i) {
    if (bytes.compare(i, 2, "\r\n") == 0) {
      lines.emplace_back();
      ++i;
    } else {
      lines.back() += bytes[i];
    }
  }
  return lines;
}

}  // namespace ira::testing
