#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "platform/platform.h"
#include "platform/terminal/colours.h"

// Where the 80 x 25 screen sits in a terminal of any size.
namespace ira::platform::terminal {

// The screen's place in the terminal: centred when the terminal is larger
// (the margin shows the border colour); not shown at all when it is smaller.
struct Placement {
  bool fits = false;
  int top = 0;       // terminal row of screen row 0
  int left = 0;      // terminal column of screen column 0
  int rows = kRows;  // screen rows shown: all 25, or 24 without the empty last row
  bool operator==(const Placement&) const = default;
};

// Places the screen in a terminal of the given size. A terminal of 24 rows shows
// rows 0 to 23 when last_row_empty says that row 24 shows nothing.
Placement place_screen(int rows, int cols, bool last_row_empty = false);

// True when a row of cells (character byte, attribute byte each) shows nothing a
// user would see: only blanks (code 00h, 20h, FFh, or any character in an
// invisible attribute), none underlined, all on one background colour (an empty
// band, like the cleared screen, and unlike a drop shadow across part of it).
bool shows_nothing(std::span<const std::uint8_t> cells, const std::array<CellStyle, 256>& styles);

// The notice shown instead of the screen while the terminal is too small: the
// size needed, the size now, and that Ctrl+C quits. Wrapped at blanks to the
// terminal's width (a width under 20 cuts words too), as many lines as it has rows.
std::vector<std::string> size_notice(int rows, int cols);

}  // namespace ira::platform::terminal
