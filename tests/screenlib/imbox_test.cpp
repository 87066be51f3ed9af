/*
 * Checks that IMBOX puts a saved screen rectangle back from the outside in, with a pause after
 * each cell put back. The main tests save a region with SAVESCREEN, change the screen, call IMBOX,
 * and compare the final cells with the saved bytes. A PaintLog records the events and pauses in
 * order, and steps() expands a short string of row and column steps into the events expected.
 * Further tests cover inverted rectangles, regions that are too short and rectangles reaching off
 * the screen.
 */
#include "screenlib/imbox.h"

#include <sstream>

#include <gtest/gtest.h>

#include "screenlib_fixture.h"

namespace ira::screenlib {
namespace {

using namespace ira::screenlib::testing;
using console::CellBuffer;

struct ImboxTest : LibraryTest {
  // Saves the rectangle, paints over it, and returns the saved region.
  std::string save_and_spoil(int t, int l, int b, int r) {
    // The fill must come before the save so that the region has content to check. The '#' paint
    // afterwards makes a cell that IMBOX misses show up.
    scribble(con.screen().cells());
    std::string region = con.screen().SAVESCREEN(num(t), num(l), num(b), num(r));
    for (int row = 0; row < CellBuffer::kRows; ++row)
      for (int col = 0; col < CellBuffer::kCols; ++col)
        con.screen().cells().put(row, col, '#', 0x4E);
    return region;
  }
};

// The expected events of a put-back written as steps: "R5" row 5, "C10" column 10.
std::vector<std::string> steps(const std::string& order, int t, int l, int b, int r, int delay) {
  // Rows pause for the full delay and columns for half of it, by integer division: "R5 C10" with
  // delay 20 gives the cells of row 5 at 20 passes, then those of column 10 at 10.
  std::vector<std::string> v;
  std::istringstream in(order);
  std::string step;
  while (in >> step) {
    const int n = std::stoi(step.substr(1));
    if (step[0] == 'R') {
      append(v, row_cells(n, l, r, delay));
    } else {
      append(v, col_cells(n, t, b, delay / 2));
    }
  }
  return v;
}

// Each cycle puts back a top and bottom row, then a left and right column, and moves one inward.
// Rows 5 to 9 give 5 and 9, then 6 and 8, then 7 alone. Column steps span the full height, so
// corner cells are written twice. With only columns 40 and 41, the second cycle's left and right
// have crossed, giving C41 before C40.
TEST_F(ImboxTest, PutsOuterRowsAndColumnsBackFirstWithAPauseAfterEachCell) {
  const struct {
    int t, l, b, r, delay;
    std::string order;
  } cases[] = {
      {5, 10, 9, 29, 20, "R5 R9 C10 C29 R6 R8 C11 C28 R7"},
      {4, 10, 4, 15, 20, "R4"},
      {4, 10, 5, 15, 20, "R4 R5 C10 C15"},
      // H = 10, W = 2: columns run out after two cycles.
      {3, 40, 12, 41, 20, "R3 R12 C40 C41 R4 R11 C41 C40 R5 R10 R6 R9 R7 R8"},
      // Delay 1: no pause after a column cell (1 / 2 = 0).
      {5, 10, 9, 29, 1, "R5 R9 C10 C29 R6 R8 C11 C28 R7"},
      {5, 10, 9, 29, 0, "R5 R9 C10 C29 R6 R8 C11 C28 R7"},
      {5, 10, 9, 29, -4, "R5 R9 C10 C29 R6 R8 C11 C28 R7"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(::testing::Message() << "rect " << c.t << "," << c.l << "," << c.b << "," << c.r
                                      << " delay " << c.delay);
    const std::string region = save_and_spoil(c.t, c.l, c.b, c.r);
    // Builds the expected screen by decoding the region row by row, two bytes a cell. In the
    // rectangle 5,10,9,29 the cell at row 6, column 12 has its character at 2 * (1 * 20 + 2) = 44
    // and its attribute at 45.
    const CellBuffer saved_screen = [&] {
      CellBuffer copy = con.screen().cells();
      for (int row = c.t; row <= c.b; ++row)
        for (int col = c.l; col <= c.r; ++col) {
          const std::size_t i =
              2 * static_cast<std::size_t>((row - c.t) * (c.r - c.l + 1) + col - c.l);
          copy.put(row, col, static_cast<std::uint8_t>(region[i]),
                   static_cast<std::uint8_t>(region[i + 1]));
        }
      return copy;
    }();
    PaintLog log(con);
    IMBOX(con, c.t, c.l, c.b, c.r, region, c.delay);
    EXPECT_EQ(log.events(), steps(c.order, c.t, c.l, c.b, c.r, c.delay));
    EXPECT_EQ(con.screen().cells().bytes(), saved_screen.bytes());
  }
}

TEST_F(ImboxTest, PauseCountsOfTheDelayTwentyExample) {
  const std::string region = save_and_spoil(5, 10, 9, 29);
  PaintLog log(con);
  // A fractional delay is cut, not rounded: 20.7 must act as 20 for rows and 10 for columns. The
  // column cells are four columns of five rows.
  IMBOX(con, num(5), num(10), num(9), num(29), txt(region), num(20.7));
  // 100 row cells of 20 passes, 20 column cells of 10.
  EXPECT_EQ(std::count(log.pauses().begin(), log.pauses().end(), 20), 100);
  EXPECT_EQ(std::count(log.pauses().begin(), log.pauses().end(), 10), 20);
  EXPECT_EQ(log.pauses().size(), 120u);
}

TEST_F(ImboxTest, BringsBackCharactersAndAttributesWhateverTheColour) {
  scribble(con.screen().cells());
  const CellBuffer before = con.screen().cells();
  const std::string region = con.screen().SAVESCREEN();
  con.screen().set_colour("x/b");
  con.clear_screen();
  IMBOX(con, 0, 0, CellBuffer::kLastRow, CellBuffer::kLastCol, region, 0);
  EXPECT_EQ(con.screen().cells().bytes(), before.bytes());
}

// The region is a full valid one, so only the rectangle can stop the put-back: first top lies
// below bottom, then left lies right of right.
TEST_F(ImboxTest, InvertedRectanglePutsNothingBack) {
  const std::string region = save_and_spoil(5, 10, 9, 29);
  PaintLog log(con);
  IMBOX(con, 9, 10, 5, 29, region, 20);
  IMBOX(con, 5, 29, 9, 10, region, 20);
  EXPECT_TRUE(log.events().empty());
}

TEST_F(ImboxTest, ShortRegionLeavesCellsWithoutBytesAsTheyAre) {
  std::string region = save_and_spoil(5, 10, 6, 13);  // 2 x 4 cells, 16 bytes
  region.resize(11);                                  // five whole cells and half of the sixth
  PaintLog log(con);
  IMBOX(con, 5, 10, 6, 13, region, 2);
  EXPECT_EQ(row_text(con.screen().cells(), 5, 10, 4),
            region.substr(0, 1) + region.substr(2, 1) + region.substr(4, 1) + region.substr(6, 1));
  // Bytes 8 and 9 restore column 10. Byte 10 is a character without its attribute, so column 11
  // must keep its '#'.
  EXPECT_TRUE(shows_at(con.screen().cells(), 6, 10, region.substr(8, 1) + "###"));
  // Only cells put back pause: five row cells, then three column cells (10 and 13).
  EXPECT_EQ(log.pauses(), (std::vector<int>{2, 2, 2, 2, 2, 1, 1, 1}));

  PaintLog none(con);
  IMBOX(con, num(5), num(10), num(6), num(13), num(42), num(20));  // a region that is not a text
  EXPECT_TRUE(none.events().empty());
}

TEST_F(ImboxTest, RectangleOffTheScreenWritesOnlyOnTheScreen) {
  const std::string full = std::string(std::size_t{2} * 200 * 100, 'z');
  // In the last case the screen's first cell lies about 4 * 10^12 bytes into the region, past the
  // end of the text and past what a 32-bit offset can hold.
  const struct {
    int t, l, b, r;
  } cases[] = {
      {-5, -10, 30, 100}, {20, 75, 40, 90}, {-1'000'000, -1'000'000, 1'000'000, 1'000'000}};
  for (const auto& c : cases) {
    PaintLog log(con);
    IMBOX(con, c.t, c.l, c.b, c.r, full, 0);
    for (const auto& w : log.writes())
      ASSERT_TRUE(CellBuffer::on_screen(w.row, w.col)) << w.row << "," << w.col;
  }
  // The screen part of a rectangle reaching past every edge is put back completely.
  PaintLog log(con);
  // The size is 36 rows (-5 to 30) by 111 columns (-10 to 100) at two bytes a cell, so no screen
  // cell lacks its bytes.
  IMBOX(con, -5, -10, 30, 100, std::string(std::size_t{2} * 36 * 111, 'q'), 0);
  for (int r = 0; r < CellBuffer::kRows; ++r)
    EXPECT_EQ(row_text(con.screen().cells(), r), std::string(CellBuffer::kCols, 'q'));
}

}  // namespace
}  // namespace ira::screenlib
