#pragma once

#include <string>

// Where the 80 x 25 screen sits in a terminal of any size.
namespace ira::platform::terminal {

// The screen's place in the terminal: centred when the terminal is larger
// (the margin shows the border colour); not shown at all when it is smaller.
struct Placement {
  bool fits = false;
  int top = 0;   // terminal row of screen row 0
  int left = 0;  // terminal column of screen column 0
  bool operator==(const Placement&) const = default;
};

// Places the screen in a terminal of the given size.
Placement place_screen(int rows, int cols);

// The one-line notice shown instead of the screen while the terminal is too
// small, cut to the terminal's width.
std::string size_notice(int rows, int cols);

}  // namespace ira::platform::terminal
