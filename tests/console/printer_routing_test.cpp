#include <gtest/gtest.h>

#include "console/console.h"
#include "platform/virtual/virtual_platform.h"
#include "test_screen.h"

namespace ira::console {
namespace {

using ira::testing::row_text;
using platform::virt::VirtualPlatform;

struct PrinterTest : ::testing::Test {
  VirtualPlatform vp;
  Console con{vp.services};
};

TEST_F(PrinterTest, IsprinterIsTrueExactlyForStatus90h) {
  const struct {
    std::uint8_t status;
    bool ready;
  } cases[] = {{0x90, true},  {0x10, false}, {0xD0, false},
               {0xB8, false}, {0x00, false}, {0x98, false}};
  for (const auto& c : cases) {
    vp.printer.set_status(c.status);
    EXPECT_EQ(con.ISPRINTER(), c.ready) << int(c.status);
  }
}

TEST_F(PrinterTest, PositioningSendsLineFeedsCarriageReturnsAndBlanks) {
  con.route_to_printer();
  con.position(2, 4);
  EXPECT_EQ(vp.printer.text(), "\r\n\r\n    ");
  EXPECT_EQ(con.printer_row(), 2);
  EXPECT_EQ(con.printer_col(), 4);
  con.write_text(2, 10, "At Age 25, $");
  con.position(2, 23);
  EXPECT_EQ(vp.printer.text(), "\r\n\r\n          At Age 25, $ ");
  con.position(2, 23);  // the same place sends nothing
  con.position(2, 30);
  con.position(2, 5);
  EXPECT_EQ(vp.printer.text().substr(27), std::string(7, ' ') + "\r     ");
  // A row above the printer row ejects first.
  con.position(1, 0);
  EXPECT_EQ(vp.printer.text().substr(40), "\f\r\r\n");
  EXPECT_EQ(con.printer_row(), 1);
}

TEST_F(PrinterTest, EjectSendsFormFeedCarriageReturnEvenWhenRoutedToTheScreen) {
  con.route_to_printer();
  con.position(5, 0);
  con.route_to_screen();
  con.eject();
  EXPECT_EQ(vp.printer.text(), "\r\n\r\n\r\n\r\n\r\n\f\r");
  EXPECT_EQ(con.printer_row(), 0);
  EXPECT_EQ(con.printer_col(), 0);
}

TEST_F(PrinterTest, ScreenOperationsWhileRoutedToThePrinter) {
  con.write_text(4, 0, "keep");
  con.position(4, 0);
  con.route_to_printer();
  con.clear_to_eol();
  con.draw_frame(10, 10, 12, 20, FrameStyle::kSingle);
  con.route_to_screen();
  EXPECT_EQ(row_text(con.cells(), 4).substr(0, 4), "keep");
  EXPECT_EQ(con.cells().ch(10, 10), 0xDA);
  EXPECT_EQ(vp.printer.text(), "");
}

TEST_F(PrinterTest, OneJobFromRoutingToThePrinterUntilBackToTheScreen) {
  con.route_to_printer();
  con.write_text(0, 0, "a");
  con.route_to_printer();
  con.write_text(0, 1, "b");
  con.eject();
  con.route_to_screen();
  con.route_to_screen();
  EXPECT_EQ(vp.printer.jobs_begun(), 1);
  EXPECT_EQ(vp.printer.jobs_ended(), 1);
}

TEST_F(PrinterTest, PartialWritesLoseNothingAndCollectKeys) {
  vp.printer.set_chunk(3);
  vp.keyboard.key('k', /*while_busy=*/true);
  con.route_to_printer();
  con.write_text(0, 0, "0123456789");
  EXPECT_EQ(vp.printer.text(), "0123456789");
  EXPECT_EQ(con.keys_waiting(), 1u);
}

TEST_F(PrinterTest, FailureRetriedWithYResendsFromTheFailedByteAndStaysOnTheScreen) {
  vp.printer.fail_at(4);
  vp.keyboard.type("xY");
  con.route_to_printer();
  con.write_text(0, 0, "0123456789");
  EXPECT_EQ(vp.printer.text(), "0123456789");
  EXPECT_EQ(vp.printer.failures(), 1);
  EXPECT_FALSE(con.routed_to_printer());
  EXPECT_EQ(row_text(con.cells(), 0), std::string(80, ' '));
  // Later positioned writes land on the screen.
  con.write_text(5, 3, "on screen");
  EXPECT_EQ(row_text(con.cells(), 5).substr(3, 9), "on screen");
  EXPECT_EQ(vp.printer.text(), "0123456789");
}

TEST_F(PrinterTest, FailurePromptTextAndNEndsTheProgram) {
  vp.printer.fail_at(0);
  std::string prompt;
  vp.keyboard.then([&] { prompt = row_text(con.cells(), 0); }).type("n");
  con.route_to_printer();
  EXPECT_THROW(con.write_text(0, 0, "x"), ProgramEnd);
  EXPECT_EQ(prompt.substr(0, 36), "Proc IRA60 line 0, printer not ready");
  EXPECT_EQ(prompt.substr(65, 12), "Retry? (Y/N)");
}

TEST_F(PrinterTest, APrinterThatNeverTakesBytesPromptsUntilN) {
  vp.printer.fail_at(0, 1000);
  vp.keyboard.type("yyyN");
  con.route_to_printer();
  EXPECT_THROW(con.write_text(0, 0, "x"), ProgramEnd);
  EXPECT_EQ(vp.printer.failures(), 4);
  EXPECT_EQ(vp.printer.text(), "");
}

}  // namespace
}  // namespace ira::console
