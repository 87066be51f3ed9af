#include <gtest/gtest.h>

#include "screenlib/library.h"
#include "screenlib_fixture.h"

namespace ira::screenlib {
namespace {

using namespace ira::screenlib::testing;
using console::CellBuffer;

constexpr std::uint8_t kReady = 0x90, kBusy = 0x10;
constexpr int kEscape = 27;

struct PReadyTest : LibraryTest {
  PReadyTest() { scribble(con.screen().cells()); }
  int showings = 0;
  // Counts a showing of the printer box when the program waits for its key.
  void expect_box() {
    vp.keyboard.then([this] {
      EXPECT_EQ(row_text(con.screen().cells(), 9, 23, 28), "Printer apparantly not ready");
      EXPECT_EQ(row_text(con.screen().cells(), 10, 23, 33), "Press a key when printer is ready");
      EXPECT_EQ(row_text(con.screen().cells(), 11, 23, 24), "Or press ESCAPE to abort");
      EXPECT_EQ(row_text(con.screen().cells(), 13, 23, 14), "Press a key...");
      EXPECT_EQ(con.screen().cells().ch(8, 21), 0xDA);
      EXPECT_EQ(con.screen().cells().ch(14, 57), 0xD9);
      ++showings;
    });
  }
  void make_printer(std::uint8_t status) {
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

TEST_F(PReadyTest, MadeReadyThenEscapeStillGivesUp) {
  vp.printer.set_status(kBusy);
  expect_box();
  make_printer(kReady);
  vp.keyboard.key(kEscape);
  EXPECT_FALSE(lib.P_READY());
  EXPECT_EQ(showings, 1);
}

TEST_F(PReadyTest, NotReadyStatusesKeepAsking) {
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
