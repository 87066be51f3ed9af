#pragma once

#include <ostream>
#include <string>
#include <vector>

// Frames as a terminal shows them: a box of line-drawing glyphs whose four
// corners, top and bottom rows and both sides are all there and joined.
namespace ira::testing {

struct Frame {
  int top = 0;
  int left = 0;
  int bottom = 0;
  int right = 0;
  bool double_line = false;
  bool operator==(const Frame&) const = default;
};

void PrintTo(const Frame& f, std::ostream* out);

// The cells of a row of UTF-8 text: one character each.
std::vector<std::string> utf8_cells(const std::string& row);

// Every whole frame on the screen, single or double line, in the order of their
// top-left corners (row by row). A frame with a glyph missing, another glyph in
// its place or a line left open is not whole and not listed.
std::vector<Frame> whole_frames(const std::vector<std::string>& rows);

}  // namespace ira::testing
