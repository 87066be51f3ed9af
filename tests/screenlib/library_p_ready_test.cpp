/*
 * Checks how P_READY asks for a printer that is not ready: it shows a message box, waits for a
 * key, and then gives up on Escape or looks at the status again. Each test queues callbacks and
 * keys on the virtual keyboard before calling P_READY, and the callbacks run in that order while
 * the program waits. They inspect the box, count its showings and change the printer status.
 */
#include <gtest/gtest.h>

#include "screenlib/library.h"
#include "screenlib_fixture.h"

namespace ira::screenlib {
namespace {

using namespace ira::screenlib::testing;
using console::CellBuffer;

constexpr std::uint8_t kReady = 0x90, kBusy = 0x10;
constexpr int kEscape = 27;

// The printer box's lines and its corners on `cells`.
void expect_printer_box(const CellBuffer& cells) {
  const struct {
    int row;
    std::string_view text;
  } lines[] = {{9, "Printer apparantly not ready"},
               {10, "Press a key when printer is ready"},
               {11, "Or press ESCAPE to abort"},
               {13, "Press a key..."}};
  for (const auto& line : lines)
    EXPECT_EQ(row_text(cells, line.row, 23, static_cast<int>(line.text.size())), line.text);
  EXPECT_EQ(cells.ch(8, 21), 0xDA);
  EXPECT_EQ(cells.ch(14, 57), 0xD9);
}

struct PReadyTest : LibraryTest {
  PReadyTest() { scribble(con.screen().cells()); }
  int showings = 0;
  // Counts a showing of the printer box when the program waits for its key.
  void expect_box() {
    vp.keyboard.then([this] {
      expect_printer_box(con.screen().cells());
      ++showings;
    });
  }
  void make_printer(std::uint8_t status) {
    // The status is captured by value because the callback runs only after this method has
    // returned.
    vp.keyboard.then([this, status] { vp.printer.set_status(status); });
  }
};

TEST_F(PReadyTest, ReadyAtOnceShowsNothing) {
  const CellBuffer before = con.screen().cells();
  EXPECT_TRUE(lib.P_READY());
  EXPECT_EQ(con.screen().cells().bytes(), before.bytes());
  EXPECT_EQ(vp.keyboard.waits(), 0);
}

TEST_F(PReadyTest, EscapeGivesUpAfterOneShowing) {
  vp.printer.set_status(kBusy);
  const CellBuffer before = con.screen().cells();
  expect_box();
  vp.keyboard.key(kEscape);
  EXPECT_FALSE(lib.P_READY());
  EXPECT_EQ(showings, 1);
  EXPECT_EQ(con.screen().cells().bytes(), before.bytes());
}

// With the printer still busy, "a" leads to a second box. During that wait the status turns ready,
// so "b" ends the loop with true.
TEST_F(PReadyTest, AnotherKeyWhileNotReadyShowsTheBoxAgain) {
  vp.printer.set_status(kBusy);
  expect_box();
  vp.keyboard.type("a");
  expect_box();
  make_printer(kReady);
  vp.keyboard.type("b");
  EXPECT_TRUE(lib.P_READY());
  EXPECT_EQ(showings, 2);
  EXPECT_EQ(con.type_ahead().LASTKEY(), 'b');
}

// Escape decides the result on its own, even though the status is already ready when the key
// arrives.
TEST_F(PReadyTest, MadeReadyThenEscapeStillGivesUp) {
  vp.printer.set_status(kBusy);
  expect_box();
  make_printer(kReady);
  vp.keyboard.key(kEscape);
  EXPECT_FALSE(lib.P_READY());
  EXPECT_EQ(showings, 1);
}

TEST_F(PReadyTest, NotReadyStatusesKeepAsking) {
  // 0xD0 and 0xB8 contain every bit of kReady plus others, so testing only for the bits of kReady
  // would wrongly accept them.
  for (const std::uint8_t status : {0x10, 0xD0, 0xB8}) {
    vp.printer.set_status(status);
    showings = 0;
    expect_box();
    vp.keyboard.key(kEscape);
    EXPECT_FALSE(lib.P_READY()) << "status " << int{status};
    EXPECT_EQ(showings, 1);
  }
}

}  // namespace
}  // namespace ira::screenlib
