/*
 * Paints boxes with XBXX and BXX on the fixture's console, then compares either the finished cells
 * or the recorded order of writes and pauses. Expected orders are lists of "row,column" texts with
 * a pause written as "|10", so helpers such as outline and row_pairs can be joined and matched
 * directly with a PaintLog. Tests about untouched cells scribble over the screen first, so that a
 * stray write shows up. Where the two drawers should agree they run through one table. They part
 * on rectangles that leave the screen: XBXX replaces the bad coordinates, BXX keeps the rectangle
 * and clips it.
 */
#include "screenlib/box_draw.h"

#include <gtest/gtest.h>

#include <climits>

#include "screenlib/box_handle.h"
#include "screenlib_fixture.h"

namespace ira::screenlib {
namespace {

using namespace ira::screenlib::testing;
using console::CellBuffer;

constexpr int kLastRow = CellBuffer::kLastRow;
constexpr int kLastCol = CellBuffer::kLastCol;

struct BoxDrawTest : LibraryTest {};

// Lists the top row, left column, bottom row and right column, in the order the drawers paint
// them. Each side runs its full length, so corners are listed twice; the repeats must stay,
// because the recorded writes repeat them too. The order also decides which side wins in a box one
// cell high or wide.
std::vector<std::string> outline(Rect r) {
  std::vector<std::string> v = row_cells(r.top, r.left, r.right);
  append(v, col_cells(r.left, r.top, r.bottom));
  append(v, row_cells(r.bottom, r.left, r.right));
  append(v, col_cells(r.right, r.top, r.bottom));
  return v;
}

// Cells widened pairwise along a row (or heightened along a column) from the centre.
std::vector<std::string> row_pairs(int row, int mid, int n) {
  std::vector<std::string> v;
  // Starts at 1, so the centre cell is not listed; the first ring paints it. Left comes before
  // right in each pair: row_pairs(10, 40, 18) gives "10,39", "10,41" and so on up to "10,22",
  // "10,58".
  for (int i = 1; i <= n; ++i) {
    append(v, row_cells(row, mid - i, mid - i));
    append(v, row_cells(row, mid + i, mid + i));
  }
  return v;
}

struct ExplosionCase {
  Rect box;
  std::vector<std::string> stretch;  // the cells painted before the first ring
  std::vector<Rect> rings;           // each followed by a pause
};

TEST_F(BoxDrawTest, ExplosionPaintsFromTheCentreInOrderAndPausesAfterEachRing) {
  // The stretch runs along the longer half until both directions have equally far to go. Box
  // 8,20,12,60 has its centre at 10,40, with 2 rows and 20 columns to each side, so 20 - 2 = 18
  // pairs come first, then rings that grow by one cell a side. Box 2,30,20,40 is the upright case:
  // 9 - 5 = 4 pairs along column 35. With an even size the centre rounds toward the top left, so
  // the last growth adds only the bottom row or the right column.
  const ExplosionCase cases[] = {
      {{8, 20, 12, 60}, row_pairs(10, 40, 18), {{10, 22, 10, 58}, {9, 21, 11, 59}}},
      {{2, 30, 20, 40},
       {"10,35", "12,35", "9,35", "13,35", "8,35", "14,35", "7,35", "15,35"},
       {{7, 35, 15, 35}, {6, 34, 16, 36}, {5, 33, 17, 37}, {4, 32, 18, 38}, {3, 31, 19, 39}}},
      {{10, 20, 11, 40}, row_pairs(10, 30, 10), {{10, 20, 10, 40}}},
      {{10, 40, 14, 41}, {"11,40", "13,40", "10,40", "14,40"}, {{10, 40, 14, 40}}},
  };
  for (const auto& c : cases) {
    const Rect b = c.box;
    SCOPED_TRACE(::testing::Message()
                 << "box " << b.top << "," << b.left << "," << b.bottom << "," << b.right);
    PaintLog log(con);
    XBXX(con, b.top, b.left, b.bottom, b.right, 0x1E, 0, 7, "ABCDEFGHI", 50);

    std::vector<std::string> expected = c.stretch;
    for (const Rect& ring : c.rings) {
      append(expected, outline(ring));
      // One pause follows each ring. The full outline added after the loop is the box itself and
      // has none.
      expected.push_back("|10");
    }
    append(expected, outline(b));
    const auto& events = log.events();
    ASSERT_GE(events.size(), expected.size());
    // Only the beginning is compared, because the interior is filled after the last outline and
    // those writes are logged as well.
    EXPECT_EQ(std::vector<std::string>(events.begin(), events.begin() + expected.size()), expected);
    EXPECT_EQ(log.pauses(), std::vector<int>(c.rings.size(), 10));
  }
}

// The pause is the delay divided by 5 and rounded up: 7 gives 2, 5 gives 1, and zero or less gives
// no pause at all. INT_MAX is 2147483647, a fifth of which is 429496729.4, hence 429496730;
// INT_MAX - 2 divides exactly. Rounding up by adding 4 before dividing would overflow for both.
// The box has two rings, so each list holds two equal pauses.
TEST_F(BoxDrawTest, ExplosionPausePassesFollowTheDelay) {
  const struct {
    int delay;
    std::vector<int> pauses;
  } cases[] = {{50, {10, 10}},
               {7, {2, 2}},
               {5, {1, 1}},
               {0, {}},
               {-5, {}},
               // Near the integer maximum the count must not overflow into no pause.
               {INT_MAX, {429496730, 429496730}},
               {INT_MAX - 2, {429496729, 429496729}}};
  for (const auto& c : cases) {
    PaintLog log(con);
    XBXX(con, 8, 20, 12, 60, 0x1E, 0, 7, "", c.delay);
    EXPECT_EQ(log.pauses(), c.pauses) << "delay " << c.delay;
  }
}

// The drawers' end result: the same for both, apart from the eight-character frame.
TEST_F(BoxDrawTest, FramePositionsLandWhereTheyBelong) {
  // Built with an explicit length, since a plain "\0" literal would turn into an empty string.
  const std::string kZero(1, '\0');
  const struct {
    bool explode;
    Rect box;
    std::string frame;
    std::vector<std::string> rows;  // box rows, left to right
  } cases[] = {
      {true, {5, 10, 7, 13}, "ABCDEFGHI", {"ABBC", "HIID", "GFFE"}},
      {false, {5, 10, 7, 13}, "ABCDEFGHI", {"ABBC", "HIID", "GFFE"}},
      {true, {5, 10, 5, 10}, "ABCDEFGHI", {"E"}},
      {false, {5, 10, 5, 10}, "ABCDEFGHI", {"E"}},
      {true, {5, 10, 5, 13}, "ABCDEFGHI", {"GFFE"}},
      {false, {5, 10, 5, 13}, "ABCDEFGHI", {"GFFE"}},
      {true, {5, 10, 7, 10}, "ABCDEFGHI", {"C", "D", "E"}},
      {false, {5, 10, 7, 10}, "ABCDEFGHI", {"C", "D", "E"}},
      {true, {5, 10, 7, 13}, "ABCDEFGHIXYZ", {"ABBC", "HIID", "GFFE"}},
      // An empty frame is the single-line frame with a blank fill.
      {true, {5, 10, 7, 13}, "", {"\xDA\xC4\xC4\xBF", "\xB3  \xB3", "\xC0\xC4\xC4\xD9"}},
      {false, {5, 10, 7, 13}, "", {"\xDA\xC4\xC4\xBF", "\xB3  \xB3", "\xC0\xC4\xC4\xD9"}},
      // Eight characters: no fill. The explosion only recolours the interior (the
      // scribbled letters stay); BXX writes code 0 there.
      {true, {5, 10, 7, 13}, "ABCDEFGH", {"ABBC", "HrsD", "GFFE"}},
      {false, {5, 10, 7, 13}, "ABCDEFGH", {"ABBC", "H" + kZero + kZero + "D", "GFFE"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(::testing::Message()
                 << (c.explode ? "XBXX" : "BXX") << " frame \"" << c.frame << "\" box " << c.box.top
                 << "," << c.box.left << "," << c.box.bottom << "," << c.box.right);
    // Repeated for each case, so that a correct picture left by the previous case cannot hide a
    // drawer that paints nothing.
    scribble(con.screen().cells());
    const Rect b = c.box;
    if (c.explode) {
      XBXX(con, b.top, b.left, b.bottom, b.right, 0x11E, 0, 7, c.frame, 50);
    } else {
      BXX(con, b.top, b.left, b.bottom, b.right, 0x11E, 0, 7, c.frame);
    }
    const int width = b.right - b.left + 1;
    for (int r = b.top; r <= b.bottom; ++r) {
      EXPECT_EQ(row_text(con.screen().cells(), r, b.left, width),
                c.rows[static_cast<std::size_t>(r - b.top)]);
      // Only the low 8 bits of the attribute count.
      EXPECT_EQ(row_attributes(con.screen().cells(), r, b.left, width),
                std::vector<std::uint8_t>(width, 0x1E));
    }
    // The scribbled letter at row 5, column 9 must survive.
    EXPECT_EQ(row_text(con.screen().cells(), b.top, b.left - 1, 1), "o")
        << "left of the box untouched";
  }
}

struct ShadowCase {
  Rect box;
  int position;
  std::vector<std::string> shadow;  // shadow cells in the order painted
};

// The shadow is the box moved one cell diagonally, less what the box covers; the position points
// the way as on a numeric keypad, 1 being down and left. Box 5,10,8,14 at position 1 moves to
// 6,9,9,13, which leaves column 9 in rows 6 to 9 and then row 9 in columns 10 to 13. Lower shadows
// paint the column first, upper ones the row. Positions 0, 2 and 5 draw none.
TEST_F(BoxDrawTest, ShadowFallsTowardItsCornerAndKeepsTheCharacters) {
  const auto cat = [](std::vector<std::string> a, const std::vector<std::string>& b) {
    append(a, b);
    return a;
  };
  const ShadowCase cases[] = {
      {{5, 10, 8, 14}, 1, cat(col_cells(9, 6, 9), row_cells(9, 10, 13))},
      {{5, 10, 8, 14}, 3, cat(col_cells(15, 6, 9), row_cells(9, 11, 15))},
      {{5, 10, 8, 14}, 7, cat(row_cells(4, 9, 13), col_cells(9, 5, 7))},
      {{5, 10, 8, 14}, 9, cat(row_cells(4, 11, 15), col_cells(15, 5, 7))},
      {{5, 10, 8, 14}, 0, {}},
      {{5, 10, 8, 14}, 2, {}},
      {{5, 10, 8, 14}, 5, {}},
      // Off the screen: nothing above row 0 or left of column 0, below row 24 or
      // right of column 79 is painted.
      {{0, 0, 4, 9}, 7, {}},
      {{20, 10, kLastRow, 20}, 1, col_cells(9, 21, kLastRow)},
      {{20, 10, kLastRow, 20}, 3, col_cells(21, 21, kLastRow)},
      {{5, 70, 8, kLastCol}, 3, row_cells(9, 71, kLastCol)},
      {{5, 70, 8, kLastCol}, 9, row_cells(4, 71, kLastCol)},
  };
  for (const bool explode : {true, false}) {
    for (const auto& c : cases) {
      const Rect b = c.box;
      SCOPED_TRACE(::testing::Message()
                   << (explode ? "XBXX" : "BXX") << " position " << c.position << " box " << b.top
                   << "," << b.left << "," << b.bottom << "," << b.right);
      scribble(con.screen().cells());
      // A full copy taken before drawing, to compare each cell outside the box with.
      const CellBuffer before = con.screen().cells();
      PaintLog log(con);
      if (explode) {
        XBXX(con, b.top, b.left, b.bottom, b.right, 0x1E, c.position, 0x70, "", 50);
      } else {
        BXX(con, b.top, b.left, b.bottom, b.right, 0x1E, c.position, 0x70, "");
      }
      std::vector<std::string> shadow;
      // A negative character marks a write that changes only the attribute. The empty frame fills
      // the interior with blanks, so the shadow is the only source of such writes here.
      for (const auto& w : log.writes())
        if (w.ch < 0) shadow.push_back(std::to_string(w.row) + "," + std::to_string(w.col));
      EXPECT_EQ(shadow, c.shadow);
      // Every other cell outside the box is as it was; shadow cells keep their character.
      for (int r = 0; r < CellBuffer::kRows; ++r) {
        for (int col = 0; col < CellBuffer::kCols; ++col) {
          const bool in_box = r >= b.top && r <= b.bottom && col >= b.left && col <= b.right;
          if (in_box) continue;
          EXPECT_EQ(con.screen().cells().ch(r, col), before.ch(r, col));
          const bool shaded =
              std::find(c.shadow.begin(), c.shadow.end(),
                        std::to_string(r) + "," + std::to_string(col)) != c.shadow.end();
          EXPECT_EQ(con.screen().cells().attr(r, col), shaded ? 0x70 : before.attr(r, col))
              << "cell " << r << "," << col;
        }
      }
    }
  }
}

// The cells read lie just under each box's bottom left corner, inside the strip that position 1
// shades. The boxes stand 20 columns apart, so neither shadow can be mistaken for the other's.
TEST_F(BoxDrawTest, NegativeShadowAttributeIsLightGrey) {
  BXX(con, 5, 10, 8, 14, 0x1E, 1, -3, "");
  EXPECT_EQ(con.screen().cells().attr(9, 10), 0x07);
  XBXX(con, 5, 30, 8, 34, 0x1E, 1, -3, "", 0);
  EXPECT_EQ(con.screen().cells().attr(9, 30), 0x07);
}

// A top or left outside the screen becomes 0, even when it was too large: top 30 gives 0, not 24.
// A bottom or right that is off the screen, or lies before its opposite side, becomes the last row
// or column: 10 to 5 gives 10 to 24.
TEST_F(BoxDrawTest, XbxxCorrectsARectangleOffTheScreen) {
  const struct {
    Rect given, drawn;
  } cases[] = {
      {{30, -1, 10, 90}, {0, 0, 10, kLastCol}},
      {{10, 5, 5, 20}, {10, 5, kLastRow, 20}},
      {{-2, 70, 3, 60}, {0, 70, 3, kLastCol}},
  };
  for (const auto& c : cases) {
    const Rect g = c.given, d = c.drawn;
    scribble(con.screen().cells());
    XBXX(con, g.top, g.left, g.bottom, g.right, 0x1E, 0, 7, "", 0);
    for (int r = 0; r < CellBuffer::kRows; ++r)
      for (int col = 0; col < CellBuffer::kCols; ++col) {
        const bool in = r >= d.top && r <= d.bottom && col >= d.left && col <= d.right;
        // Tests both directions at once: cells inside must have the box attribute and cells
        // outside must not. This relies on scribble leaving no 0x1E of its own.
        ASSERT_EQ(con.screen().cells().attr(r, col) == 0x1E, in)
            << "given " << g.top << "," << g.left << "," << g.bottom << "," << g.right << " cell "
            << r << "," << col;
      }
  }
}

TEST_F(BoxDrawTest, BxxClipsARectangleThatLeavesTheScreen) {
  scribble(con.screen().cells());
  PaintLog log(con);
  // All four sides and the shadow fall outside the screen, so only the fill character can show.
  BXX(con, -3, -5, 30, 90, 0x1E, 3, 0x70, "ABCDEFGHI");
  // Coordinates far beyond the range of int, with left and right reversed. The call must paint
  // nothing, or the fill checked below would be damaged.
  BXX(con, num(-1e12), num(1e12), num(1e12), num(-1e12), num(0x1E), num(9), num(0x70), txt("AB"));
  for (const auto& w : log.writes())
    ASSERT_TRUE(CellBuffer::on_screen(w.row, w.col)) << w.row << "," << w.col;
  // The part on the screen is the interior of the big box.
  EXPECT_EQ(row_text(con.screen().cells(), 0), std::string(CellBuffer::kCols, 'I'));
  EXPECT_EQ(row_attributes(con.screen().cells(), kLastRow, 0, CellBuffer::kCols),
            std::vector<std::uint8_t>(CellBuffer::kCols, 0x1E));
}

TEST_F(BoxDrawTest, ValueArgumentsAreTakenWholeAndNonNumbersCountAsZero) {
  scribble(con.screen().cells());
  // Fractions are dropped, not rounded: 5.9 gives row 5 and 10.2 gives column 10. The attribute is
  // a text and so counts as 0, which is why the cells are expected to be 0x00.
  XBXX(con, num(5.9), num(10.2), num(7), num(13), txt("not a number"), num(0), num(7), num(1),
       num(0));
  // A frame that is not a text draws the default frame.
  EXPECT_EQ(row_text(con.screen().cells(), 5, 10, 4), "\xDA\xC4\xC4\xBF");
  EXPECT_EQ(row_text(con.screen().cells(), 6, 10, 4), "\xB3  \xB3");
  EXPECT_EQ(row_attributes(con.screen().cells(), 6, 10, 4), std::vector<std::uint8_t>(4, 0x00));
  // Column 14 keeps its scribbled letter, so the box really ends at column 13.
  EXPECT_EQ(row_text(con.screen().cells(), 5, 14, 1), "t");
}

// Each drawer gets an attribute, 0x4F, that differs from the current colour, and a shadow, so a
// leaked colour or cursor move would show. The cursor is parked at 3,4, outside both boxes.
TEST_F(BoxDrawTest, DrawersLeaveColourCursorAndRoutingAlone) {
  con.screen().set_colour("w/b");
  con.output().position(3, 4);
  const std::string colour = con.screen().SETCOLOR();
  XBXX(con, 5, 10, 8, 14, 0x4F, 1, 7, "", 50);
  BXX(con, 15, 10, 18, 14, 0x4F, 3, 7, "");
  EXPECT_EQ(con.screen().SETCOLOR(), colour);
  EXPECT_EQ(con.screen().row(), 3);
  EXPECT_EQ(con.screen().col(), 4);
  EXPECT_TRUE(con.screen().cursor_visible());
  EXPECT_FALSE(con.printer().routed_to_printer());
}

}  // namespace
}  // namespace ira::screenlib
