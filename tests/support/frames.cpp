/*
 * Finds the box-drawing frames in captured screen rows. Each row is split into one string per
 * UTF-8 character, so that an index is a screen column, and from each top-left corner the outline
 * is followed right, down and along the bottom. An outline counts when it is closed and in a
 * single line style; its contents are not looked at. Frames come out in the order of their
 * top-left corners, row by row.
 */
#include "frames.h"

#include <array>
#include <cstddef>

namespace ira::testing {
namespace {

// The six glyphs of a frame: corners (top left, top right, bottom left, bottom
// right), the horizontal and the vertical line.
struct LineSet {
  std::array<const char*, 6> glyphs;
  bool double_line;
};
constexpr std::array<LineSet, 2> kLineSets = {{
    {{"┌", "┐", "└", "┘", "─", "│"}, false},
    {{"╔", "╗", "╚", "╝", "═", "║"}, true},
}};

using Cells = std::vector<std::vector<std::string>>;

// Positions outside the screen read as blank, so the scans stop at its edge without bounds checks,
// and rows may differ in length.
const std::string& at(const Cells& cells, std::size_t row, std::size_t col) {
  static const std::string kBlank = " ";
  return row < cells.size() && col < cells[row].size() ? cells[row][col] : kBlank;
}

// The frame whose top-left corner is at (row, col), when it is whole.
bool whole_frame_at(const Cells& cells, std::size_t row, std::size_t col, const LineSet& set,
                    Frame& frame) {
  const auto& [top_left, top_right, bottom_left, bottom_right, horizontal, vertical] = set.glyphs;
  std::size_t right = col + 1;
  while (at(cells, row, right) == horizontal) ++right;
  // At least one horizontal glyph is required, so "┌┐" is refused, as is a top edge interrupted by
  // a title.
  if (right == col + 1 || at(cells, row, right) != top_right) return false;
  std::size_t bottom = row + 1;
  while (at(cells, bottom, col) == vertical && at(cells, bottom, right) == vertical) ++bottom;
  if (bottom == row + 1 || at(cells, bottom, col) != bottom_left ||
      at(cells, bottom, right) != bottom_right)
    return false;
  // The scans above have proved the top and both sides; only the bottom edge is left.
  for (std::size_t c = col + 1; c < right; ++c)
    if (at(cells, bottom, c) != horizontal) return false;
  frame = {static_cast<int>(row), static_cast<int>(col), static_cast<int>(bottom),
           static_cast<int>(right), set.double_line};
  return true;
}

}  // namespace

void PrintTo(const Frame& f, std::ostream* out) {
  *out << (f.double_line ? "double" : "single") << " frame rows " << f.top << "-" << f.bottom
       << ", columns " << f.left << "-" << f.right;
}

std::vector<std::string> utf8_cells(const std::string& row) {
  std::vector<std::string> cells;
  // Bytes of the form 10xxxxxx continue a character: "│a" has four bytes, three for the line and
  // one for the letter, and gives two cells.
  for (std::size_t i = 0; i < row.size();) {
    std::size_t next = i + 1;
    while (next < row.size() && (static_cast<unsigned char>(row[next]) & 0xC0) == 0x80) ++next;
    cells.push_back(row.substr(i, next - i));
    i = next;
  }
  return cells;
}

std::vector<Frame> whole_frames(const std::vector<std::string>& rows) {
  Cells cells;
  for (const std::string& r : rows) cells.push_back(utf8_cells(r));
  std::vector<Frame> frames;
  for (std::size_t row = 0; row < cells.size(); ++row) {
    for (std::size_t col = 0; col < cells[row].size(); ++col) {
      for (const LineSet& set : kLineSets) {
        Frame frame;
        if (cells[row][col] == set.glyphs[0] && whole_frame_at(cells, row, col, set, frame))
          frames.push_back(frame);
      }
    }
  }
  return frames;
}

}  // namespace ira::testing
