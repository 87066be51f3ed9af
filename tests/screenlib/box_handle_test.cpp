/*
 * Opens boxes with MAKEBOX and closes them with UNBOX, checking the text handle that links the
 * two. MAKEBOX packs the previous colour, the saved rectangle and the cells under it into that
 * string, then draws; UNBOX reads the same fields to put back the screen first and the colour
 * after it. A handle is therefore checked by cutting it at fixed positions: 30 characters of
 * colour, 8 of coordinates, then the saved area. Other tests cover the drawing settings, UNBOX's
 * forms by argument count, and texts or rectangles that do not fit.
 */
#include "screenlib/box_handle.h"

#include <gtest/gtest.h>

#include "screenlib/library.h"
#include "screenlib_fixture.h"

namespace ira::screenlib {
namespace {

using namespace ira::screenlib::testing;
using console::CellBuffer;
using console::Value;

struct BoxHandleTest : LibraryTest {
  // Gives every test a patterned screen and a known two-pair colour, so that a put-back screen or
  // colour can be told from a blank or default one. Tests that leave the settings alone count on
  // shadow position 1 and an exploding box.
  BoxHandleTest() {
    lib.INITSUP();
    scribble(con.screen().cells());
    con.screen().set_colour("w/b,gr+/r");
  }
};

// A width of zero or less gives an empty text. MAKEBOX's colour field has the same form: padded or
// cut to 30.
TEST(AddspaceTest, PadsOrCuts) {
  EXPECT_EQ(ADDSPACE("abc", 5), "abc  ");
  EXPECT_EQ(ADDSPACE("abcdef", 3), "abc");
  EXPECT_EQ(ADDSPACE("", 0), "");
  EXPECT_EQ(ADDSPACE("abc", -2), "");
}

TEST_F(BoxHandleTest, HandleHoldsColourCoordinatesAndTheSavedArea) {
  const std::string previous = con.screen().SETCOLOR();
  // Saved before the box is drawn, with the rectangle already grown by the shadow at position 1:
  // one column to the left and one row down.
  const std::string area = con.screen().SAVESCREEN(num(8), num(19), num(13), num(60));
  const std::string handle = lib.MAKEBOX(8, 20, 12, 60, txt("n/bg"));
  // The saved area is 6 rows by 42 columns at two bytes a cell, 504 bytes; the 38 characters in
  // front of it make 542.
  ASSERT_EQ(handle.size(), 542u);
  EXPECT_EQ(handle.substr(0, 30), previous + std::string(30 - previous.size(), ' '));
  // Four fields of two characters each, padded on the left with a blank: top 8, left 19, bottom
  // 13, right 60.
  EXPECT_TRUE(text_at(handle, 30, " 8191360"));
  EXPECT_EQ(handle.substr(38), area);
  // The box colour stays current, and the box is painted in its standard pair.
  EXPECT_TRUE(text_at(con.screen().SETCOLOR(), 0, "N/BG,"));
  EXPECT_EQ(con.screen().cells().attr(10, 30), 0x30);
}

// The saved rectangle grows only on the sides where the shadow falls, so that UNBOX can remove the
// shadow too. Position 9 turns 8,20,12,60 into 7,20,12,61. Clipping follows: 20,10,24,30 at
// position 1 would reach row 25 and stays at 24. A text is not converted, so "3" falls back to the
// default position 1.
TEST_F(BoxHandleTest, SavedAreaFollowsTheShadowPosition) {
  const struct {
    Rect box;
    Value position;
    std::string coordinates;
  } cases[] = {
      {{8, 20, 12, 60}, num(0), " 8201260"},
      {{8, 20, 12, 60}, num(1), " 8191360"},
      {{8, 20, 12, 60}, num(3), " 8201361"},
      {{8, 20, 12, 60}, num(7), " 7191260"},
      {{8, 20, 12, 60}, num(9), " 7201261"},
      // Other positions draw no shadow and save the box itself.
      {{8, 20, 12, 60}, num(5), " 8201260"},
      {{8, 20, 12, 60}, num(-1), " 8201260"},
      // Not a number: C_SHADPOS (1).
      {{8, 20, 12, 60}, txt("3"), " 8191360"},
      {{8, 20, 12, 60}, Value{}, " 8191360"},
      // The grown sides are clipped to the screen.
      {{0, 0, 4, 9}, num(7), " 0 0 4 9"},
      {{20, 10, 24, 30}, num(1), "20 92430"},
      {{20, 10, 24, 79}, num(3), "20102479"},
  };
  for (const auto& c : cases) {
    const Rect b = c.box;
    const std::string handle =
        lib.MAKEBOX(b.top, b.left, b.bottom, b.right, txt("n/bg"), c.position);
    EXPECT_EQ(handle.substr(30, 8), c.coordinates) << "expected " << c.coordinates;
    // Closes the box, so that each case starts from the same screen and colour.
    lib.UNBOX(handle);
  }
}

TEST_F(BoxHandleTest, UnboxGivesBackTheScreenShadowIncludedAndThenTheColour) {
  const CellBuffer before = con.screen().cells();
  const std::string colour = con.screen().SETCOLOR();
  const std::string handle = lib.MAKEBOX(8, 20, 12, 60, txt("n/bg"), num(3));
  ASSERT_NE(con.screen().cells().bytes(), before.bytes());

  std::vector<std::string> colour_at_pauses;
  // Set only after MAKEBOX has run, so the colours recorded are those during UNBOX's own pauses.
  // The observer keeps a reference to the local vector and is therefore removed right after the
  // call.
  con.set_pause_observer([&](int) { colour_at_pauses.push_back(con.screen().SETCOLOR()); });
  EXPECT_EQ(lib.UNBOX(handle), "");
  con.set_pause_observer({});
  EXPECT_EQ(con.screen().cells().bytes(), before.bytes());
  EXPECT_EQ(con.screen().SETCOLOR(), colour);
  // The colour comes back after the screen: the put-back ran in the box colour.
  ASSERT_FALSE(colour_at_pauses.empty());
  // The last pause still sees the box colour. Restoring the colour any earlier would show here.
  EXPECT_TRUE(text_at(colour_at_pauses.back(), 0, "N/BG,"));

  // Closing twice puts the same back again.
  scribble(con.screen().cells());
  con.screen().set_colour("r/g");
  lib.UNBOX(handle);
  EXPECT_EQ(con.screen().SETCOLOR(), colour);
}

// The handle is the same either way because it is made from the state before drawing, and the
// explosion changes only how the box appears, not its final cells.
TEST_F(BoxHandleTest, WithoutExplosionTheBoxIsDrawnAtOnceAndTheHandleIsTheSame) {
  const std::string exploded = lib.MAKEBOX(8, 20, 12, 60, txt("n/bg"));
  const CellBuffer drawn = con.screen().cells();
  lib.UNBOX(exploded);
  lib.settings().C_XPLODE = Value{false};
  PaintLog log(con);
  const std::string drawn_at_once = lib.MAKEBOX(8, 20, 12, 60, txt("n/bg"));
  EXPECT_TRUE(log.pauses().empty());
  EXPECT_EQ(drawn_at_once, exploded);
  EXPECT_EQ(con.screen().cells().bytes(), drawn.bytes());
  // A C_XPLODE that is not a logical counts as false.
  lib.UNBOX(drawn_at_once);
  lib.settings().C_XPLODE = num(1);
  // Drops whatever the UNBOX above logged, so the check sees the second MAKEBOX alone.
  log.clear();
  lib.MAKEBOX(8, 20, 12, 60, txt("n/bg"));
  EXPECT_TRUE(log.pauses().empty());
}

// The box is drawn in the current pair, W/B, which is attribute 0x17, and the handle still records
// that colour for UNBOX.
TEST_F(BoxHandleTest, ColourThatIsNotATextKeepsTheCurrentColour) {
  const std::string colour = con.screen().SETCOLOR();
  const std::string handle = lib.MAKEBOX(8, 20, 12, 60, num(3));
  EXPECT_EQ(con.screen().SETCOLOR(), colour);
  EXPECT_EQ(con.screen().cells().attr(10, 30), 0x17);  // W/B
  EXPECT_EQ(handle.substr(0, 30), ADDSPACE(colour, 30));
}

TEST_F(BoxHandleTest, LongPreviousColourComesBackCutTo30) {
  con.screen().set_colour("wbgr*+/wbgr,wbgr*+/wbgr");
  const std::string previous = con.screen().SETCOLOR();
  ASSERT_GT(previous.size(), 30u);
  const std::string handle = lib.MAKEBOX(8, 20, 12, 60, txt("n/bg"));
  EXPECT_EQ(handle.substr(0, 30), previous.substr(0, 30));
  lib.UNBOX(handle);
  // The 30 characters may end in the middle of a colour pair, so the expected result is whatever a
  // second console makes of the same cut text.
  console::Console expected_console(vp.services);
  expected_console.screen().set_colour(previous.substr(0, 30));
  EXPECT_EQ(con.screen().SETCOLOR(), expected_console.screen().SETCOLOR());
}

TEST_F(BoxHandleTest, UnboxByArgumentCount) {
  const std::string colour = con.screen().SETCOLOR();
  const CellBuffer before = con.screen().cells();
  const std::string whole_screen = con.screen().SAVESCREEN();
  // Five rows of 20 columns, used below with the same coordinates, since a bare area does not say
  // where it belongs.
  const std::string rect = con.screen().SAVESCREEN(num(5), num(10), num(9), num(29));

  // Two arguments: a region of the whole screen; the colour is left alone.
  con.clear_screen();
  con.screen().set_colour("r/g");
  EXPECT_EQ(lib.UNBOX(whole_screen, num(0)), "");
  EXPECT_EQ(con.screen().cells().bytes(), before.bytes());
  EXPECT_TRUE(text_at(con.screen().SETCOLOR(), 0, "R/G,"));

  // Five arguments: that rectangle only.
  con.clear_screen();
  PaintLog log(con);
  lib.UNBOX(rect, num(5), num(10), num(9), num(29));
  for (const auto& w : log.writes())
    ASSERT_TRUE(w.row >= 5 && w.row <= 9 && w.col >= 10 && w.col <= 29);
  EXPECT_EQ(row_text(con.screen().cells(), 7, 10, 20), row_text(before, 7, 10, 20));
  // Column 30 lies just right of the rectangle and stays blank from the clearing.
  EXPECT_EQ(row_text(con.screen().cells(), 7, 30, 1), " ");
  EXPECT_TRUE(text_at(con.screen().SETCOLOR(), 0, "R/G,"));

  // Three and four arguments: the handle form, extras ignored.
  con.screen().set_colour(colour);
  for (int extras : {2, 3}) {
    const CellBuffer under = con.screen().cells();
    const std::string handle = lib.MAKEBOX(8, 20, 12, 60, txt("n/bg"));
    if (extras == 2) {
      lib.UNBOX(handle, num(1), num(2));
    } else {
      lib.UNBOX(handle, num(1), num(2), num(3));
    }
    EXPECT_EQ(con.screen().SETCOLOR(), colour) << extras << " extra arguments";
    EXPECT_EQ(con.screen().cells().bytes(), under.bytes());
  }
}

TEST_F(BoxHandleTest, TextsThatAreNotHandlesAreSafe) {
  const CellBuffer before = con.screen().cells();
  const std::string colour = con.screen().SETCOLOR();
  // Shorter than a handle's head: nothing changes.
  for (const std::string& not_handle : {std::string(), std::string("W/B"), std::string(37, 'x')}) {
    // The longest of these texts has 37 characters, one short of the 38 that hold colour and
    // coordinates.
    EXPECT_EQ(lib.UNBOX(not_handle), "");
    EXPECT_EQ(con.screen().cells().bytes(), before.bytes());
    EXPECT_EQ(con.screen().SETCOLOR(), colour);
  }
  // Coordinates that are not numbers read as 0; a region longer than the rectangle
  // is used only as far as it goes; negative coordinates stay off the screen.
  PaintLog log(con);
  // Reads as top 0, left -9, bottom 0, right 99: a single row that runs off both edges, with far
  // more saved bytes than it can use.
  lib.UNBOX(std::string(30, ' ') + "xx-9ab99" + std::string(9000, 'k'));
  // The opposite case: rows and columns -9 to 0 make 100 cells, but the saved area has only two
  // bytes, and only cell 0,0 is on the screen.
  lib.UNBOX(std::string(30, ' ') + "-9-9 0 0" + std::string(2, 'k'));
  for (const auto& w : log.writes())
    ASSERT_TRUE(CellBuffer::on_screen(w.row, w.col)) << w.row << "," << w.col;
}

// The rectangle is corrected first, then grown for the shadow, then clipped. Box -3,70,5,95
// becomes 0,70,5,79 and then 0,69,6,79. Box 10,5,5,20 gets bottom 24, which the shadow cannot push
// further, so only its left side moves, to 4.
TEST_F(BoxHandleTest, BoxOffTheScreenIsCorrectedIntoIt) {
  const CellBuffer before = con.screen().cells();
  const struct {
    Rect box;
    std::string coordinates;
  } cases[] = {
      {{-3, 70, 5, 95}, " 069 679"}, {{10, 5, 5, 20}, "10 42420"}, {{30, -1, 10, 90}, " 0 01179"}};
  for (const auto& c : cases) {
    PaintLog log(con);
    const std::string handle =
        lib.MAKEBOX(c.box.top, c.box.left, c.box.bottom, c.box.right, txt("n/bg"), num(1));
    EXPECT_EQ(handle.substr(30, 8), c.coordinates);
    lib.UNBOX(handle);
    // The first copy serves all cases, since each UNBOX must leave the screen exactly as it was
    // before its box.
    EXPECT_EQ(con.screen().cells().bytes(), before.bytes()) << "put back " << c.coordinates;
    for (const auto& w : log.writes())
      ASSERT_TRUE(CellBuffer::on_screen(w.row, w.col)) << w.row << "," << w.col;
  }
}

}  // namespace
}  // namespace ira::screenlib
