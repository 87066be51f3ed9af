/*
 * Checks the layout functions as tables of cases: where the 25 by 80 screen goes in a terminal of
 * a given size, whether a row shows nothing but an empty band, and how the notice about a terminal
 * that is too small is wrapped. The first two meet at 24 rows, where the placement depends on the
 * last row being empty. Each failure message names its case, so a table can grow without new test
 * code.
 */
#include "platform/terminal/layout.h"

#include <gtest/gtest.h>

#include <array>
#include <string>
#include <vector>

namespace ira::platform::terminal {
namespace {

TEST(Layout, ScreenIsCentredOrDoesNotFit) {
  struct Case {
    int rows, cols;
    bool last_row_empty;
    // In order: whether the screen fits, its top row, its left column and the rows shown. The
    // spare space is halved rounding down, so 30 x 100 gives (30 - 25) / 2 = 2 and (100 - 80) / 2
    // = 10, and an odd spare row or column falls at the bottom or right.
    Placement expected;
  };
  const Case cases[] = {
      {25, 80, false, {true, 0, 0, 25}},
      {26, 81, false, {true, 0, 0, 25}},
      {30, 100, false, {true, 2, 10, 25}},
      {50, 200, true, {true, 12, 60, 25}},
      {24, 80, false, {false, 0, 0, 25}},
      {25, 79, true, {false, 0, 0, 25}},
      {0, 0, true, {false, 0, 0, 25}},
      // 24 rows show rows 0 to 23 while row 24 is empty; 23 rows never do.
      {24, 80, true, {true, 0, 0, 24}},
      {24, 100, true, {true, 0, 10, 24}},
      {23, 80, true, {false, 0, 0, 25}},
      {24, 79, true, {false, 0, 0, 25}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(place_screen(c.rows, c.cols, c.last_row_empty), c.expected)
        << c.cols << " x " << c.rows << (c.last_row_empty ? ", last row empty" : "");
  }
}

// A row of 80 cells: `fill` in attribute `attribute`, with `changes` written over it.
std::array<std::uint8_t, std::size_t{2} * kCols> row_of(
    std::uint8_t fill, std::uint8_t attribute, std::vector<std::pair<int, std::uint16_t>> changes) {
  std::array<std::uint8_t, std::size_t{2} * kCols> row{};
  for (int col = 0; col < kCols; ++col) {
    row[std::size_t{2} * col] = fill;
    row[2 * col + 1] = attribute;
  }
  // The low byte is the character and the high byte its attribute: 0x1F41 puts 'A' (41h) in
  // attribute 1Fh.
  for (const auto& [col, cell] : changes) {
    row[std::size_t{2} * col] = static_cast<std::uint8_t>(cell & 0xFF);
    row[2 * col + 1] = static_cast<std::uint8_t>(cell >> 8);
  }
  return row;
}

TEST(Layout, ALastRowShowsNothingOnlyWhenItIsAnEmptyBand) {
  std::array<CellStyle, 256> colour{}, mono{};
  for (int a = 0; a < 256; ++a) {
    colour[a] = style_for(static_cast<std::uint8_t>(a), ColourDepth::kSixteen);
    mono[a] = style_for(static_cast<std::uint8_t>(a), ColourDepth::kMonochrome);
  }
  struct Case {
    const char* what;
    std::array<std::uint8_t, std::size_t{2} * kCols> row;
    // A reference to one of the two tables above, which must therefore outlive the cases.
    const std::array<CellStyle, 256>& styles;
    bool nothing;
  };
  // A blank's foreground does not count, so FFh in 17h passes on a row of 1Fh, while 0x0720
  // changes the background and breaks the band.
  const Case cases[] = {
      {"blanks on blue, as the exit's clear leaves them", row_of(' ', 0x1F, {}), colour, true},
      {"code 0 and FFh count as blanks", row_of(0x00, 0x17, {{5, 0x17FF}}), colour, true},
      {"one letter", row_of(' ', 0x1F, {{40, 0x1F41}}), colour, false},
      {"a blank of another background (a shadow)", row_of(' ', 0x1F, {{3, 0x0720}}), colour, false},
      {"a letter in an invisible attribute", row_of(' ', 0x00, {{9, 0x0041}}), mono, true},
      {"an underlined blank on a monochrome display", row_of(' ', 0x07, {{0, 0x0120}}), mono,
       false},
      {"a reversed blank on a monochrome display", row_of(' ', 0x07, {{0, 0x7020}}), mono, false},
  };
  for (const Case& c : cases) EXPECT_EQ(shows_nothing(c.row, c.styles), c.nothing) << c.what;
}

TEST(Layout, NoticeNamesBothSizesSaysHowToQuitAndWrapsToTheWidth) {
  struct Case {
    // Rows come first here, but the notice gives columns first: {20, 100} reads "now 100 x 20".
    int rows, cols;
    std::vector<std::string> lines;
  };
  const Case cases[] = {
      {20, 100, {"Please enlarge the terminal to 80 x 25 (now 100 x 20). Press Ctrl+C to quit."}},
      {10, 40, {"Please enlarge the terminal to 80 x 25", "(now 40 x 10). Press Ctrl+C to quit."}},
      {8,
       20,
       {"Please enlarge the", "terminal to 80 x 25", "(now 20 x 8). Press", "Ctrl+C to quit."}},
      // Fewer rows than lines: the first lines; under 20 columns words are cut.
      {2, 20, {"Please enlarge the", "terminal to 80 x 25"}},
      {9,
       8,
       {"Please", "enlarge", "the", "terminal", "to", "80 x 25", "(now 8 x", " 9).", "Press"}},
      {5, 0, {}},
  };
  for (const Case& c : cases) {
    const auto lines = size_notice(c.rows, c.cols);
    EXPECT_EQ(lines, c.lines) << c.cols << " x " << c.rows;
    // Holds the width limit apart from the exact texts.
    for (const auto& line : lines) EXPECT_LE(line.size(), static_cast<std::size_t>(c.cols));
  }
}

}  // namespace
}  // namespace ira::platform::terminal
