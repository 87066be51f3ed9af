/*
 * Drives a whole console on a virtual platform and checks what it leaves behind: characters and
 * attributes in the cell buffer, the cursor, the type-ahead buffer and the number of times the
 * display was shown. Keys are scripted on the virtual keyboard before the call that reads them,
 * and waits are measured on the virtual clock. Colour, capacity and cursor carry over from one
 * call to the next inside a test, so the order of its calls matters, while each test starts with a
 * new console.
 */
#include "console/console.h"

#include <gtest/gtest.h>

#include "platform/virtual/virtual_platform.h"
#include "screen_rows.h"

namespace ira::console {
namespace {

using ira::testing::attributes_of;
using ira::testing::row_attributes;
using ira::testing::row_text;
using ira::testing::shows_at;
using ira::testing::text_at;
using platform::virt::VirtualPlatform;

constexpr int kLastRow = CellBuffer::kLastRow;
constexpr int kLastCol = CellBuffer::kLastCol;

struct ConsoleTest : ::testing::Test {
  // The platform must stay declared before the console: members are built in this order and
  // destroyed in reverse, and the console is constructed from the platform's services.
  VirtualPlatform vp;
  Console con{vp.services};
};

TEST_F(ConsoleTest, StartsWithTheInitialColoursAndAVisibleCursor) {
  EXPECT_EQ(con.screen().SETCOLOR(), "W/N,I/N,N,N,I/N");
  EXPECT_EQ(con.screen().attribute(), 0x07);
  EXPECT_TRUE(con.screen().cursor_visible());
  EXPECT_TRUE(con.screen().ISCOLOR());
  EXPECT_EQ(con.screen().display_mode(), 3);
}

TEST_F(ConsoleTest, SetcolorReturnsThePreviousTextAndSetsOnlyTexts) {
  con.screen().set_colour("w/b");
  EXPECT_EQ(con.screen().SETCOLOR(Value{std::string("n/bg")}), "W/B,I/N,N,N,I/N");
  EXPECT_EQ(con.screen().SETCOLOR(), "N/BG,I/N,N,N,I/N");
  // A number is not a colour string, so this call only reports the current text. The attribute
  // below confirms it: N on BG is 3 x 16 + 0 = 30h.
  EXPECT_EQ(con.screen().SETCOLOR(Value{Number{3}}), "N/BG,I/N,N,N,I/N");
  EXPECT_EQ(con.screen().SETCOLOR(), "N/BG,I/N,N,N,I/N");
  EXPECT_EQ(con.screen().attribute(), 0x30);
}

TEST_F(ConsoleTest, ClearScreenBlanksEveryCellInTheStandardColour) {
  con.screen().set_colour("w/b");
  // Moves the cursor off the origin so that the checks at the end prove that clearing brings it
  // home.
  con.output().position(10, 10);
  con.clear_screen();
  for (int r = 0; r < CellBuffer::kRows; ++r) {
    EXPECT_EQ(row_text(con.screen().cells(), r), std::string(CellBuffer::kCols, ' '));
    EXPECT_EQ(row_attributes(con.screen().cells(), r, 0, CellBuffer::kCols),
              attributes_of(0x17, CellBuffer::kCols));
  }
  EXPECT_EQ(con.screen().row(), 0);
  EXPECT_EQ(con.screen().col(), 0);
}

TEST_F(ConsoleTest, ClearScreenCollectsKeysTypedMeanwhile) {
  vp.keyboard.type("ab", /*while_busy=*/true);
  con.clear_screen();
  // The test never polls, so it is clear_screen that moved both keys into the type-ahead buffer.
  EXPECT_EQ(con.type_ahead().keys_waiting(), 2u);
  EXPECT_EQ(con.type_ahead().INKEY(0), 'a');
}

TEST_F(ConsoleTest, WritesWrapAtTheRightEdgeAndAfterTheLastRow) {
  // "a" and "b" fill columns 78 and 79 of row 24. The text then goes on at row 0 without
  // scrolling, where "cd" leaves the cursor in column 2.
  con.output().write_text(kLastRow, kLastCol - 1, "abcd");
  EXPECT_EQ(row_text(con.screen().cells(), kLastRow).substr(kLastCol - 1), "ab");
  EXPECT_TRUE(shows_at(con.screen().cells(), 0, 0, "cd"));
  EXPECT_EQ(con.screen().row(), 0);
  EXPECT_EQ(con.screen().col(), 2);
}

TEST_F(ConsoleTest, OutOfScreenPositionsAreIgnored) {
  con.output().position(3, 4);
  // Each pair has one bad coordinate. The good one must not be applied either: 25,0 leaves column
  // 4 as it was, and nothing is clamped to the edge.
  for (auto [r, c] : {std::pair{CellBuffer::kRows, 0}, {0, CellBuffer::kCols}, {-1, 5}, {5, -1}}) {
    con.output().position(r, c);
    EXPECT_EQ(con.screen().row(), 3) << r << "," << c;
    EXPECT_EQ(con.screen().col(), 4) << r << "," << c;
  }
}

TEST_F(ConsoleTest, ClearToEndOfRowKeepsTheCursor) {
  con.output().write_text(5, 0, std::string(CellBuffer::kCols, 'x'));
  con.screen().set_colour("w/r");
  con.output().position(5, 70);
  con.output().clear_to_eol();
  EXPECT_EQ(row_text(con.screen().cells(), 5), std::string(70, 'x') + std::string(10, ' '));
  EXPECT_EQ(row_attributes(con.screen().cells(), 5, 70, 10), attributes_of(0x47, 10));
  EXPECT_EQ(con.screen().col(), 70);
}

TEST_F(ConsoleTest, FramesDrawTheOutlineOnly) {
  con.output().write_text(3, 11, "inside");
  con.screen().set_colour("w/b+");
  // The frame is 11 columns wide, two corners and nine cells between. The "+" written on the
  // background brightens the foreground, giving 1 x 16 + 15 = 1Fh. Drawing also moves the cursor,
  // from column 17 after the text to the first interior cell, 3,11.
  con.screen().draw_frame(2, 10, 4, 20, FrameStyle::kDouble);
  EXPECT_TRUE(shows_at(con.screen().cells(), 2, 10, "\xC9" + std::string(9, '\xCD') + "\xBB"));
  EXPECT_TRUE(shows_at(con.screen().cells(), 3, 10, "\xBAinside   \xBA"));
  EXPECT_TRUE(shows_at(con.screen().cells(), 4, 10, "\xC8" + std::string(9, '\xCD') + "\xBC"));
  EXPECT_EQ(row_attributes(con.screen().cells(), 2, 10, 11), attributes_of(0x1F, 11));
  EXPECT_EQ(con.screen().cells().attr(3, 11), 0x07);  // the interior keeps its colour
  EXPECT_EQ(con.screen().row(), 3);
  EXPECT_EQ(con.screen().col(), 11);
}

TEST_F(ConsoleTest, DegenerateAndOutOfScreenFrames) {
  // A frame of one row becomes a horizontal line and one of one column a vertical line, without
  // corners; a single cell counts as a row.
  con.screen().draw_frame(5, 10, 5, 14, FrameStyle::kSingle);
  EXPECT_EQ(row_text(con.screen().cells(), 5).substr(10, 5), std::string(5, '\xC4'));
  con.screen().draw_frame(7, 30, 9, 30, FrameStyle::kSingle);
  for (int r = 7; r <= 9; ++r) EXPECT_EQ(con.screen().cells().ch(r, 30), 0xB3) << r;
  con.screen().draw_frame(12, 40, 12, 40, FrameStyle::kSingle);
  EXPECT_EQ(con.screen().cells().ch(12, 40), 0xC4);
  // Top and left beyond the screen become 0, bottom and right clamp.
  con.screen().draw_frame(30, 90, 99, 99, FrameStyle::kSingle);
  EXPECT_EQ(con.screen().cells().ch(0, 0), 0xDA);
  EXPECT_EQ(con.screen().cells().ch(kLastRow, kLastCol), 0xD9);
  // Crossed coordinates draw nothing.
  const auto before = con.screen().cells().bytes();
  con.screen().draw_frame(10, 50, 8, 60, FrameStyle::kSingle);
  EXPECT_EQ(con.screen().cells().bytes(), before);
}

TEST_F(ConsoleTest, SavescreenAdjustsItsRectangle) {
  con.output().write_text(5, 70, "0123456789");
  const struct {
    Value t, l, b, r;
    std::size_t size;
  } cases[] = {
      {Number{0}, Number{0}, Number{kLastRow}, Number{kLastCol}, platform::kCellBytes},
      {{}, {}, {}, {}, platform::kCellBytes},
      {Number{5}, Number{70}, Number{3}, Number{90}, 20},
      {Number{-3}, Number{-3}, Number{0}, Number{0}, 2},
      {std::string("x"), Number{0}, Number{1}, Number{1}, 8},
  };
  // Sizes are two bytes a cell. For 5,70,3,90 the right edge clamps to 79 and the bottom, being
  // above the top, becomes row 5: 10 cells, 20 bytes. Negative edges become 0, leaving one cell.
  // The text given as top counts as 0, so rows 0..1 by columns 0..1 take 8 bytes. Four empty
  // values mean the full screen.
  for (const auto& c : cases) EXPECT_EQ(con.screen().SAVESCREEN(c.t, c.l, c.b, c.r).size(), c.size);
  const std::string row5 = con.screen().SAVESCREEN(Number{5}, Number{70}, Number{3}, Number{90});
  // Each character is followed by its attribute. The literal is split because a hex escape takes
  // in every hex digit after it, so the "1" would otherwise join the 07.
  EXPECT_TRUE(text_at(row5, 0,
                      "0\x07"
                      "1\x07"));
}

TEST_F(ConsoleTest, TimedInkeyReturnsZeroAndKeepsLastkey) {
  vp.keyboard.key('x');
  EXPECT_EQ(con.type_ahead().INKEY(0), 'x');
  const auto start = vp.clock.now_cs();
  // A wait that runs out returns 0 but does not record it as the last key, so LASTKEY still gives
  // the "x" read before.
  EXPECT_EQ(con.type_ahead().INKEY(2), 0);
  EXPECT_EQ(vp.clock.now_cs() - start, 200);
  EXPECT_EQ(con.type_ahead().LASTKEY(), 'x');
}

// 200 ms of animation in 2 ms pauses: the screen shown each time 16.7 ms have built
// up (every ninth pause, 11 times), and the 0.2 s in full once the program next waits.
TEST_F(ConsoleTest, AnimationPausesShowTheScreenAboutEvery16msAndKeepTheirLength) {
  const auto start = vp.clock.elapsed();
  const int before = vp.display.presents();
  for (int i = 0; i < 100; ++i) con.pause(1, std::chrono::milliseconds(2));
  EXPECT_EQ(vp.display.presents() - before, 11);
  // Eleven showings use up 99 pauses, so the hundredth is still owed here. The read lets it pass
  // even though a key is ready, which brings the total to exactly 200 ms.
  vp.keyboard.key('x');
  EXPECT_EQ(con.type_ahead().INKEY(0), 'x');
  EXPECT_EQ(vp.clock.elapsed() - start, std::chrono::milliseconds(200));
}

TEST_F(ConsoleTest, TimedInkeyCountsWholeHundredths) {
  // 0.29 x 100 is slightly below 29 in floating point, so plain truncation would wait only 28. A
  // real fraction is still dropped: 0.011 s is 1.1 hundredths and waits 1.
  for (auto [seconds, cs] : {std::pair{0.29, 29}, {1.5, 150}, {0.011, 1}}) {
    const auto start = vp.clock.now_cs();
    EXPECT_EQ(con.type_ahead().INKEY(seconds), 0) << seconds;
    EXPECT_EQ(vp.clock.now_cs() - start, cs) << seconds;
  }
}

TEST_F(ConsoleTest, TimedInkeyTakesAKeyThatComesInTime) {
  vp.keyboard.idle(50).key('k');
  EXPECT_EQ(con.type_ahead().INKEY(1), 'k');
  EXPECT_EQ(con.type_ahead().LASTKEY(), 'k');
}

// A full buffer leaves the keys at the keyboard: none is lost, none overtakes.
TEST_F(ConsoleTest, TypeAheadHoldsSixteenKeysAndTheRestWaitAtTheKeyboard) {
  std::string typed;
  // Forty different characters, so that a lost, repeated or swapped key shows in the final
  // comparison.
  for (int i = 0; i < 40; ++i) typed += static_cast<char>('!' + i);
  vp.keyboard.type(typed, /*while_busy=*/true);
  con.type_ahead().poll();
  // Collects keys a second time while the buffer is already full; the count must stay at sixteen.
  con.clear_screen();
  EXPECT_EQ(con.type_ahead().keys_waiting(), 16u);
  std::string got;
  for (std::size_t i = 0; i < typed.size(); ++i)
    got += static_cast<char>(con.type_ahead().INKEY(0));
  EXPECT_EQ(got, typed);
}

TEST_F(ConsoleTest, SettingTheCapacityDiscardsOnlyWhatWaitsInTheBuffer) {
  std::string typed;
  for (int i = 0; i < 20; ++i) typed += static_cast<char>('a' + i);
  vp.keyboard.type(typed, /*while_busy=*/true);
  // Nothing has polled yet, so this call itself first collects keys, up to the old capacity of
  // sixteen, and then discards them. "a" to "p" are lost and "q" to "t" remain.
  con.type_ahead().set_capacity(100);
  EXPECT_EQ(con.type_ahead().keys_waiting(), 0u);
  // The sixteen in the buffer are gone; the four still at the keyboard come next.
  for (char c : typed.substr(16)) EXPECT_EQ(con.type_ahead().INKEY(0), c);
}

TEST_F(ConsoleTest, SettingTheCapacityDiscardsWaitingKeys) {
  vp.keyboard.type("abc", true).key('z');
  con.type_ahead().set_capacity(100);
  EXPECT_EQ(con.type_ahead().keys_waiting(), 0u);
  EXPECT_EQ(con.type_ahead().INKEY(0), 'z');
}

TEST_F(ConsoleTest, PresentsOnlyWhenTheProgramWaits) {
  con.output().write_text(0, 0, "hello");
  con.clear_screen();
  EXPECT_EQ(vp.display.presents(), 0);
  vp.keyboard.key('a');
  con.output().write_text(1, 1, "shown");
  con.type_ahead().INKEY(0);
  // Must be an ASSERT: the next line dereferences the last shown screen, which needs a showing to
  // have happened.
  ASSERT_EQ(vp.display.presents(), 1);
  // Row 1, column 1 is cell 81, so its character is at byte 162 and its attribute at 163.
  EXPECT_EQ(vp.display.last()->cells[std::size_t{2} * (CellBuffer::kCols + 1)], 's');
}

TEST(ConsoleMonochrome, ReportsMonochromeAndUnderlines) {
  // The fixture's platform is a colour one, so this test builds its own. Underline gives attribute
  // 01h only on a monochrome display.
  VirtualPlatform vp(/*colour=*/false);
  Console con(vp.services);
  EXPECT_FALSE(con.screen().ISCOLOR());
  EXPECT_EQ(con.screen().display_mode(), 7);
  con.screen().set_colour("u/n");
  EXPECT_EQ(con.screen().attribute(), 0x01);
}

TEST_F(ConsoleTest, RetryPromptShowsOnRowZeroAndEndsOnN) {
  // Fills the row with marks so that any cell the prompt fails to overwrite shows up.
  con.output().write_text(0, 0, std::string(CellBuffer::kCols, '#'));
  vp.keyboard.type("q").type("n");
  EXPECT_THROW(con.retry_prompt().ask("X", 1, "oops"), ProgramEnd);
  const std::string row = row_text(con.screen().cells(), 0);
  EXPECT_TRUE(text_at(row, 0, "Proc X line 1, oops"));
  // The message ends at column 18 and the question starts at 65, so the 46 columns between must
  // have been blanked.
  EXPECT_EQ(row.substr(19, 46), std::string(46, ' '));
  EXPECT_TRUE(text_at(row, 65, "Retry? (Y/N)"));
}

TEST_F(ConsoleTest, RetryPromptClearsRowZeroOnY) {
  vp.keyboard.type("Y");
  con.output().position(7, 7);
  con.retry_prompt().ask("X", 1, "message");
  EXPECT_EQ(row_text(con.screen().cells(), 0), std::string(CellBuffer::kCols, ' '));
  // The prompt works on row 0 but hands the cursor's row back to the program.
  EXPECT_EQ(con.screen().row(), 7);
}

#ifndef NDEBUG
// A debug build stops at a write outside the 25 x 80 cells instead of writing
// past them.
TEST(CellBufferDeathTest, WritesOffTheScreenAbortInDebugBuilds) {
  CellBuffer cells;
  // EXPECT_DEATH runs the write in a child process and looks for "on_screen" in its error output,
  // so the abort does not end the test run. Row 25 and column 80 are the first values past the
  // edge.
  EXPECT_DEATH(cells.put(CellBuffer::kRows, 0, 'x', 7), "on_screen");
  EXPECT_DEATH(cells.put(0, CellBuffer::kCols, 'x', 7), "on_screen");
  EXPECT_DEATH(cells.put_attr(-1, 0, 7), "on_screen");
}
#endif

}  // namespace
}  // namespace ira::console
