/*
 * Pure functions that fit the screen to the terminal's size, keeping no state between calls. None
 * calls another: a caller has to pass the verdict on the last row into the placement itself, and
 * ask for the notice when the placement does not fit.
 */
#include "platform/terminal/layout.h"

#include <algorithm>
#include <optional>

namespace ira::platform::terminal {

Placement place_screen(int rows, int cols, bool last_row_empty) {
  if (cols < kCols) return {};
  // An odd spare row or column goes below and to the right.
  if (rows >= kRows) return {true, (rows - kRows) / 2, (cols - kCols) / 2, kRows};
  if (rows == kRows - 1 && last_row_empty) return {true, 0, (cols - kCols) / 2, kRows - 1};
  return {};
}

bool shows_nothing(std::span<const std::uint8_t> cells, const std::array<CellStyle, 256>& styles) {
  std::optional<int> background;
  // The bound skips an odd trailing byte, and an empty span counts as showing nothing.
  for (std::size_t at = 0; at + 1 < cells.size(); at += 2) {
    const std::uint8_t ch = cells[at];
    const CellStyle& style = styles[cells[at + 1]];
    const bool blank = style.invisible || ch == 0x00 || ch == 0x20 || ch == 0xFF;
    if (!blank || style.underline) return false;
    // Reverse video shows the foreground as the background; -2 stands for the
    // terminal's own foreground on a monochrome display.
    const int shown = style.reverse ? (style.fg < 0 ? -2 : style.fg) : style.bg;
    // A reversed blank with fg -1 gives -2, so beside a plain one with bg -1 it still counts as a
    // visible edge.
    if (background && *background != shown) return false;
    background = shown;
  }
  return true;
}

std::vector<std::string> size_notice(int rows, int cols) {
  const std::size_t width = static_cast<std::size_t>(std::max(cols, 0));
  // Units that stay together on a line where the width allows it.
  const std::string units[] = {"Please",
                               "enlarge",
                               "the",
                               "terminal",
                               "to",
                               "80 x 25",
                               "(now " + std::to_string(cols) + " x " + std::to_string(rows) + ").",
                               "Press",
                               "Ctrl+C",
                               "to",
                               "quit."};
  std::vector<std::string> lines;
  if (width == 0) return lines;
  std::string line;
  for (std::string unit : units) {
    // The 1 is the joining blank: at width 20, "Please enlarge the" (18) has no room for
    // "terminal" (18 + 1 + 8 = 27).
    if (!line.empty() && line.size() + 1 + unit.size() <= width) {
      line += ' ' + unit;
      continue;
    }
    if (!line.empty()) lines.push_back(line);
    // Ends only because width 0 returned above. At width 5, "enlarge" gives "enlar", and "ge"
    // begins the next line.
    while (unit.size() > width) {
      lines.push_back(unit.substr(0, width));
      unit.erase(0, width);
    }
    line = unit;
  }
  if (!line.empty()) lines.push_back(line);
  // Lines are cut from the end, so the Ctrl+C hint goes first.
  if (lines.size() > static_cast<std::size_t>(std::max(rows, 0))) {
    lines.resize(static_cast<std::size_t>(std::max(rows, 0)));
  }
  return lines;
}

}  // namespace ira::platform::terminal
