#include "platform/terminal/layout.h"

#include <algorithm>

#include "platform/platform.h"

namespace ira::platform::terminal {

Placement place_screen(int rows, int cols) {
  if (rows < kRows || cols < kCols) return {};
  // An odd spare row or column goes below and to the right.
  return {true, (rows - kRows) / 2, (cols - kCols) / 2};
}

std::string size_notice(int rows, int cols) {
  std::string text = "Please enlarge the terminal to 80 x 25 (now " + std::to_string(cols) + " x " +
                     std::to_string(rows) + ")";
  text.resize(std::min<std::size_t>(text.size(), static_cast<std::size_t>(std::max(cols, 0))));
  return text;
}

}  // namespace ira::platform::terminal
