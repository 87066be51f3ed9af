#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

// A screenshot of a terminal window, read cell by cell: the colours a person
// sees in a cell and the contrast between a glyph and its background.
namespace ira::testing {

struct Rgb {
  std::uint8_t r = 0;
  std::uint8_t g = 0;
  std::uint8_t b = 0;
  bool operator==(const Rgb&) const = default;
};

// "#rrggbb", for failure messages.
std::string to_hex(Rgb c);

// The contrast ratio of two colours by their sRGB relative luminance: 1 to 21.
double contrast_ratio(Rgb a, Rgb b);

// A picture of a terminal window of 80 x 25 cells, from a binary PPM (P6) file.
// The cells fill the window but for an equal border on each side.
class ScreenPicture {
 public:
  static constexpr int kCols = 80;
  static constexpr int kRows = 25;

  // The picture in `path`, or nothing when the file is not a PPM of at least one
  // pixel a cell.
  static std::optional<ScreenPicture> read(const std::string& path);

  int width() const { return width_; }
  int height() const { return height_; }
  Rgb pixel(int x, int y) const;
  bool operator==(const ScreenPicture&) const = default;

  // The colours of one cell: its background (the colour most of its pixels have)
  // and its glyph's colour (the most frequent of the others), none for a blank.
  struct CellColours {
    Rgb background;
    std::optional<Rgb> glyph;
  };
  CellColours cell(int row, int col) const;

  // The lowest glyph-to-background contrast among the cells of a row from `col`
  // on for `n` cells, leaving out blanks and a cell on another background than
  // most of them (the cursor's); 0 when no cell has a glyph.
  double lowest_contrast(int row, int col, int n) const;

  // True when every pixel of the rows `from_row` to the last is `colour`.
  bool rows_are(int from_row, Rgb colour) const;

 private:
  int width_ = 0;
  int height_ = 0;
  int cell_width_ = 0;
  int cell_height_ = 0;
  int left_ = 0;  // the border around the cells
  int top_ = 0;
  std::vector<Rgb> pixels_;
};

}  // namespace ira::testing
