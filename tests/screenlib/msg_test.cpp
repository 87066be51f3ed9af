#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>

#include "screenlib/box_draw.h"
#include "screenlib/imbox.h"
#include "screenlib/library.h"
#include "screenlib_fixture.h"

namespace ira::screenlib {
namespace {

using namespace ira::screenlib::testing;
using console::CellBuffer;
using console::Value;

struct MsgTest : LibraryTest {
  MsgTest() { scribble(con.screen().cells()); }
  // The screen as it is when MSG waits for its key.
  std::optional<CellBuffer> at_wait;
  void snapshot_at_wait() {
    vp.keyboard.then([this] { at_wait = con.screen().cells(); });
  }
};

struct Geometry {
  std::string what;
  std::vector<Value> args;
  int left, rite, bottom;
};

TEST_F(MsgTest, BoxGeometryLinesAndPrompt) {
  const std::string l76(76, 'w');
  const Geometry cases[] = {
      {"printer message",
       {txt("Printer apparantly not ready"), txt("Press a key when printer is ready"),
        txt("Or press ESCAPE to abort")},
       21,
       57,
       14},
      {"two characters", {txt("Hi")}, 30, 48, 12},
      {"seventeen characters", {txt("abcdefghijklmnopq")}, 29, 49, 12},
      {"no arguments", {}, 30, 48, 11},
      {"wait 0 still prompts", {num(0), txt("Hi")}, 30, 48, 12},
      {"seventy-six characters", {txt(l76)}, 0, CellBuffer::kLastCol, 12},
      {"longer lines are cut to fit", {txt(l76 + "xyz")}, 0, CellBuffer::kLastCol, 12},
      {"a number line does not count toward the width", {txt("Hi"), num(1234567)}, 30, 48, 13},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const CellBuffer before = con.screen().cells();
    snapshot_at_wait();
    vp.keyboard.type("k");
    EXPECT_EQ(lib.MSG(c.args), "");
    ASSERT_TRUE(at_wait);
    const CellBuffer& s = *at_wait;
    // Frame corners in the pop-up colour N/BG.
    EXPECT_EQ(s.ch(8, c.left), 0xDA);
    EXPECT_EQ(s.ch(8, c.rite), 0xBF);
    EXPECT_EQ(s.ch(c.bottom, c.left), 0xC0);
    EXPECT_EQ(s.ch(c.bottom, c.rite), 0xD9);
    EXPECT_EQ(s.attr(c.bottom, c.rite), 0x30);
    EXPECT_EQ(s.ch(9, c.rite), 0xB3) << "no line reaches the right frame";
    // The lines from LEFT + 2 on rows 9 on, the first column inside blank.
    const bool timer = !c.args.empty() && console::is_number(c.args.front());
    for (std::size_t k = timer ? 1 : 0, row = 9; k < c.args.size(); ++k, ++row) {
      std::string line =
          console::is_text(c.args[k]) ? std::get<std::string>(c.args[k]) : "   1234567";
      line = line.substr(0, 76);
      EXPECT_EQ(row_text(s, static_cast<int>(row), c.left + 1, 1 + static_cast<int>(line.size())),
                " " + line);
    }
    EXPECT_EQ(row_text(s, c.bottom - 1, c.left + 2, 14), "Press a key...");
    EXPECT_EQ(row_text(s, c.bottom - 2, c.left + 2, 14), std::string(14, ' '));
    // Shadow below and to the left.
    EXPECT_EQ(s.attr(c.bottom + 1, c.left), 7);
    if (c.left > 0) {
      EXPECT_EQ(s.attr(9, c.left - 1), 7);
    }
    // Afterwards the screen is as it was.
    EXPECT_EQ(con.screen().cells().bytes(), before.bytes());
  }
}

TEST_F(MsgTest, LineArgumentsBeyondTheNinthAreIgnored) {
  std::vector<Value> eleven, number_and_ten{num(-1)};
  for (int i = 1; i <= 11; ++i) eleven.push_back(txt("line " + std::to_string(i)));
  for (int i = 1; i <= 10; ++i) number_and_ten.push_back(txt("line " + std::to_string(i)));
  const struct {
    const std::vector<Value>* args;
    int bottom, last_row;
    std::string last_line;
  } cases[] = {{&eleven, 8 + 9 + 3, 17, "line 9"}, {&number_and_ten, 8 + 8 + 1, 16, "line 8"}};
  for (const auto& c : cases) {
    snapshot_at_wait();
    vp.keyboard.type("k");
    lib.MSG(*c.args);
    EXPECT_EQ(at_wait->ch(c.bottom, 30), 0xC0);
    EXPECT_EQ(row_text(*at_wait, c.last_row, 32, 6), c.last_line);
  }
}

TEST_F(MsgTest, TimedWaitEndsAfterTheTimeAndLeavesLastkey) {
  vp.keyboard.type("a");
  con.type_ahead().INKEY(0);
  const auto start = vp.clock.now_cs();
  snapshot_at_wait();
  vp.keyboard.idle(1000).type("b");
  lib.MSG(5, "Five seconds");
  // No prompt line: the bottom frame follows the line.
  EXPECT_EQ(at_wait->ch(10, 30), 0xC0);
  EXPECT_EQ(con.type_ahead().LASTKEY(), 'a');
  // Five seconds and the box's own animations, a few tenths.
  EXPECT_GE(vp.clock.now_cs() - start, 500);
  EXPECT_LT(vp.clock.now_cs() - start, 550);
  EXPECT_EQ(con.type_ahead().INKEY(0), 'b') << "the key typed later is still to come";
}

TEST_F(MsgTest, TimedWaitEndsAtAKeyWhichIsConsumed) {
  vp.keyboard.idle(100).type("q").type("r");
  const auto start = vp.clock.now_cs();
  lib.MSG(5, "Five seconds");
  EXPECT_EQ(con.type_ahead().LASTKEY(), 'q');
  EXPECT_LT(vp.clock.now_cs() - start, 200);
  EXPECT_EQ(con.type_ahead().INKEY(0), 'r');
}

TEST_F(MsgTest, NegativeWaitHasNoPromptAndNoTimeLimit) {
  snapshot_at_wait();
  vp.keyboard.idle(100'000).type("z");
  lib.MSG(-1, "Hi");
  EXPECT_EQ(at_wait->ch(10, 30), 0xC0);
  EXPECT_EQ(con.type_ahead().LASTKEY(), 'z');
}

TEST_F(MsgTest, NumberAloneGivesATwoRowFrameAndATimedWait) {
  snapshot_at_wait();
  vp.keyboard.idle(1000);
  lib.MSG(2);
  EXPECT_EQ(at_wait->ch(8, 30), 0xDA);
  EXPECT_EQ(at_wait->ch(9, 30), 0xC0);
}

TEST_F(MsgTest, CursorHiddenWhileShownAndVisibleAfterwards) {
  con.screen().hide_cursor();
  con.screen().set_colour("w/b");
  const std::string colour = con.screen().SETCOLOR();
  bool visible_at_wait = true;
  vp.keyboard.then([&] { visible_at_wait = con.screen().cursor_visible(); }).type("k");
  lib.MSG("Hi");
  EXPECT_FALSE(visible_at_wait);
  EXPECT_TRUE(con.screen().cursor_visible());
  EXPECT_EQ(con.screen().SETCOLOR(), colour);
}

TEST_F(MsgTest, HidesAVisibleCursorWhileTheBoxWaitsAndShowsItAfterwards) {
  ASSERT_TRUE(con.screen().cursor_visible());
  bool hidden_at_wait = false;
  vp.keyboard
      .then([&] {
        hidden_at_wait = !con.screen().cursor_visible() && !vp.display.last()->cursor_visible;
      })
      .type("k");
  lib.MSG("Hi");
  EXPECT_TRUE(hidden_at_wait);
  EXPECT_TRUE(con.screen().cursor_visible());
}

TEST_F(MsgTest, WithoutAPopupColourTheBoxOpensInTheCurrentColour) {
  vp.files.put("COLORS.MEM", {});  // leaves C_POPCOL false and C_XPLODE false
  con.screen().set_colour("w/r");
  snapshot_at_wait();
  vp.keyboard.type("k");
  PaintLog log(con);
  lib.MSG("Hi");
  EXPECT_EQ(at_wait->attr(10, 35), 0x47);
  // No explosion: the only pauses are the put-back's, of the saved area rows 8..13
  // and columns 29..48: 6 x 20 row cells, 3 cycles x 2 columns x 6 column cells.
  EXPECT_EQ(std::count(log.pauses().begin(), log.pauses().end(), 20), 6 * 20);
  EXPECT_EQ(log.pauses().size(), 6u * 20u + 3u * 2u * 6u);
}

// The real pass lengths: the printer message box opens in about 0.1 s and closes
// in about 0.2 s of virtual time, measured in passes times their length.
TEST_F(MsgTest, PrinterBoxOpensInATenthAndClosesInAFifthOfASecond) {
  lib.INITSUP();
  std::chrono::nanoseconds opening{0}, closing{0};
  bool open = false;
  con.set_pause_observer([&](int passes) {
    (open ? closing : opening) += passes * (open ? kPutBackPass : kExplosionPass);
  });
  vp.keyboard.then([&] { open = true; }).type("k");
  lib.MSG("Printer apparantly not ready", "Press a key when printer is ready",
          "Or press ESCAPE to abort");
  con.set_pause_observer({});
  EXPECT_NEAR(std::chrono::duration<double>(opening).count(), 0.1, 0.002);
  EXPECT_NEAR(std::chrono::duration<double>(closing).count(), 0.2, 0.002);
}

// The same animations as the user sees them: the time passes on the clock, and
// the screens in between reach the display.
TEST_F(MsgTest, PrinterBoxAnimationsTakeTheirTimeOnTheClockAndShowTheirSteps) {
  lib.INITSUP();
  vp.display.set_recording(true);
  const auto start = vp.clock.elapsed();
  std::chrono::nanoseconds opened{0};
  std::size_t shown_until_open = 0;
  vp.keyboard
      .then([&] {
        opened = vp.clock.elapsed();
        shown_until_open = vp.display.snapshots().size();
      })
      .type("k");
  lib.MSG("Printer apparantly not ready", "Press a key when printer is ready",
          "Or press ESCAPE to abort");
  const auto closed = vp.clock.elapsed();
  // Pause time passes 16.7 ms at a time, the screen shown each time, and the rest
  // when the animation ends, so both take their length.
  EXPECT_NEAR(std::chrono::duration<double>(opened - start).count(), 0.1, 0.005);
  EXPECT_NEAR(std::chrono::duration<double>(closed - opened).count(), 0.2, 0.005);

  // The box (rows 8..14, columns 21..57) in N/BG, 30h; the screen under it is scribbled.
  const auto& shown = vp.display.snapshots();
  ASSERT_GT(shown_until_open, 0u);
  const auto attr = [](const platform::virt::PresentedSnapshot& f, int r, int c) {
    return f.cells[std::size_t{2} * static_cast<std::size_t>(CellBuffer::kCols * r + c) + 1];
  };
  const auto ch = [](const platform::virt::PresentedSnapshot& f, int r, int c) {
    return f.cells[std::size_t{2} * static_cast<std::size_t>(CellBuffer::kCols * r + c)];
  };
  // Opening: the middle row painted, the top frame row not yet.
  const auto partly_open = [&](const auto& f) {
    return attr(f, 11, 39) == 0x30 && ch(f, 8, 21) != 0xDA;
  };
  // Closing: the top row put back, the middle row still the box.
  const auto partly_closed = [&](const auto& f) {
    return attr(f, 8, 30) != 0x30 && attr(f, 11, 39) == 0x30;
  };
  const auto open_end = shown.begin() + static_cast<std::ptrdiff_t>(shown_until_open) - 1;
  EXPECT_GE(std::count_if(shown.begin(), open_end, partly_open), 2);
  EXPECT_GE(std::count_if(open_end + 1, shown.end(), partly_closed), 2);
}

}  // namespace
}  // namespace ira::screenlib
