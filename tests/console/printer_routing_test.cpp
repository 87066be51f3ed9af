/*
 * Runs the console against a virtual printer, keyboard and clock, and checks the bytes, prompts
 * and screen changes that come from printing. A typical test routes output to the printer,
 * positions and writes through con.output(), routes back to the screen and then compares what the
 * printer received. Text waits until its line ends, the page is ejected or output goes back to the
 * screen, so a failure on a lone unfinished line surfaces in route_to_screen(), as a prompt on row
 * 0 and, after the answer N, as ProgramEnd. Keys and moments of failure are scripted before the
 * printing starts, and time is read from the virtual clock in hundredths of a second.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "console/console.h"
#include "platform/virtual/virtual_platform.h"
#include "screen_rows.h"

namespace ira::console {
namespace {

using ira::testing::row_text;
using ira::testing::shows_at;
using ira::testing::text_at;
using platform::virt::VirtualPlatform;

// vp must stay above con: members are built in this order and destroyed in reverse, and con is
// built from vp.services. gtest makes a new fixture for each test, so no printer state carries
// over.
struct PrinterTest : ::testing::Test {
  VirtualPlatform vp;
  Console con{vp.services};
};

// The status has to equal 0x90 as a whole. A test of those two bits alone would also accept 0xD0,
// 0xB8 and 0x98, which carry further bits.
TEST_F(PrinterTest, IsprinterIsTrueExactlyForStatus90h) {
  const struct {
    std::uint8_t status;
    bool ready;
  } cases[] = {{0x90, true},  {0x10, false}, {0xD0, false},
               {0xB8, false}, {0x00, false}, {0x98, false}};
  for (const auto& c : cases) {
    vp.printer.set_status(c.status);
    // The cast shows the status as a number; a std::uint8_t would be streamed as a character.
    EXPECT_EQ(con.printer().ISPRINTER(), c.ready) << int(c.status);
  }
}

TEST_F(PrinterTest, PositioningSendsLineFeedsCarriageReturnsAndBlanks) {
  con.printer().route_to_printer();
  con.output().position(2, 4);
  EXPECT_EQ(con.printer().printer_row(), 2);
  EXPECT_EQ(con.printer().printer_col(), 4);
  con.output().write_text(2, 10, "At Age 25, $");
  con.output().position(2, 23);
  EXPECT_EQ(con.printer().printer_col(), 23);
  con.output().position(2, 23);  // the same place sends nothing
  con.output().position(2, 30);
  // Column 5 lies left of column 30, so blanks cannot reach it: a carriage return goes back to
  // column 0 and five blanks follow.
  con.output().position(2, 5);
  // A row above the printer row ejects first.
  con.output().position(1, 0);
  EXPECT_EQ(con.printer().printer_row(), 1);
  con.printer().route_to_screen();
  // Traced: two line ends reach row 2, 4 + 6 blanks reach column 10, and the 12 characters end at
  // column 22. One blank leads to 23 and seven to 30. The step back gives the return and five
  // blanks, and row 1 gives the form feed, its return and one line end.
  EXPECT_EQ(vp.printer.text(),
            "\r\n\r\n          At Age 25, $ " + std::string(7, ' ') + "\r     " + "\f\r\r\n");
}

// Five line ends come from position(5, 0). The eject that follows still goes to the printer
// although output is back on the screen, and it sets the printer's row and column to 0.
TEST_F(PrinterTest, EjectSendsFormFeedCarriageReturnEvenWhenRoutedToTheScreen) {
  con.printer().route_to_printer();
  con.output().position(5, 0);
  con.printer().route_to_screen();
  con.printer().eject();
  EXPECT_EQ(vp.printer.text(), "\r\n\r\n\r\n\r\n\r\n\f\r");
  EXPECT_EQ(con.printer().printer_row(), 0);
  EXPECT_EQ(con.printer().printer_col(), 0);
}

TEST_F(PrinterTest, ScreenOperationsWhileRoutedToThePrinter) {
  con.output().write_text(4, 0, "keep");
  // The cursor is put on the first letter of "keep", so a clear_to_eol() that acted on the screen
  // would wipe the word.
  con.output().position(4, 0);
  con.printer().route_to_printer();
  con.output().clear_to_eol();
  con.screen().draw_frame(10, 10, 12, 20, FrameStyle::kSingle);
  con.printer().route_to_screen();
  EXPECT_TRUE(shows_at(con.screen().cells(), 4, 0, "keep"));
  // 0xDA is the upper left corner of a single frame in code page 437: frames go to the screen
  // whatever the routing.
  EXPECT_EQ(con.screen().cells().ch(10, 10), 0xDA);
  EXPECT_EQ(vp.printer.text(), "");
}

// Routing to where output already goes changes nothing, and an eject does not close the job, so
// one begin and one end are counted.
TEST_F(PrinterTest, OneJobFromRoutingToThePrinterUntilBackToTheScreen) {
  con.printer().route_to_printer();
  con.output().write_text(0, 0, "a");
  con.printer().route_to_printer();
  con.output().write_text(0, 1, "b");
  con.printer().eject();
  con.printer().route_to_screen();
  con.printer().route_to_screen();
  EXPECT_EQ(vp.printer.jobs_begun(), 1);
  EXPECT_EQ(vp.printer.jobs_ended(), 1);
}

// The three writes are "a    b" with its line end, "c" with two line ends, and "  d" with the form
// feed and return. The keyboard is polled once for each.
TEST_F(PrinterTest, OneWriteAndOneLookAtTheKeyboardPerPrintedLine) {
  con.printer().route_to_printer();
  con.output().write_text(0, 0, "a");
  con.output().write_text(0, 5, "b");
  EXPECT_EQ(vp.printer.writes(), 0) << "a line goes out when it ends";
  con.output().write_text(1, 0, "c");
  con.output().write_text(3, 2, "d");  // two line feeds in one positioning: one write
  con.printer().eject();
  con.printer().route_to_screen();
  EXPECT_EQ(vp.printer.text(), "a    b\r\nc\r\n\r\n  d\f\r");
  EXPECT_EQ(vp.printer.writes(), 3);
  EXPECT_EQ(vp.keyboard.polls(), 3);
}

TEST_F(PrinterTest, EachLineReachesThePrinterWhenItsLineFeedIsWritten) {
  con.printer().route_to_printer();
  con.output().write_text(0, 0, "first");
  con.output().position(1, 0);
  EXPECT_EQ(vp.printer.text(), "first\r\n");
  con.output().write_text(1, 0, "second");
  con.output().position(2, 0);
  EXPECT_EQ(vp.printer.text(), "first\r\nsecond\r\n");
  con.printer().route_to_screen();
}

// The ten digits must arrive complete and in order although the printer takes them in small
// pieces, and a key pressed during the wait must end up in the type-ahead buffer.
TEST_F(PrinterTest, PartialWritesLoseNothingAndCollectKeys) {
  vp.printer.set_chunk(3);
  vp.keyboard.key('k', /*while_busy=*/true);
  con.printer().route_to_printer();
  con.output().write_text(0, 0, "0123456789");
  con.printer().route_to_screen();
  EXPECT_EQ(vp.printer.text(), "0123456789");
  EXPECT_EQ(con.type_ahead().keys_waiting(), 1u);
}

TEST_F(PrinterTest, FailureRetriedWithYResendsFromTheFailedByteAndKeepsPrinting) {
  con.output().write_text(7, 3, "screen");
  // The second printed line goes to printer row 1, so this screen row would change if printing
  // fell through to the screen.
  const std::string before = row_text(con.screen().cells(), 1);
  vp.printer.fail_at(4);
  // "x" is no answer and the prompt stays; "Y" sends again from byte 4, so "0123" is not printed
  // twice.
  vp.keyboard.type("xY");
  con.printer().route_to_printer();
  con.output().write_text(0, 0, "0123456789");
  con.output().write_text(1, 2, "after the retry");
  EXPECT_TRUE(con.printer().routed_to_printer());
  con.printer().route_to_screen();
  EXPECT_EQ(vp.printer.text(), "0123456789\r\n  after the retry");
  EXPECT_EQ(vp.printer.failures(), 1);
  // The prompt row is cleared again and nothing printed shows on the screen.
  EXPECT_EQ(row_text(con.screen().cells(), 0), std::string(CellBuffer::kCols, ' '));
  EXPECT_EQ(row_text(con.screen().cells(), 1), before);
  // "screen" is six characters from column 3, which leaves the cursor at column 9; the prompt has
  // to put it back there.
  EXPECT_EQ(con.screen().row(), 7);
  EXPECT_EQ(con.screen().col(), 9);
}

TEST_F(PrinterTest, FailurePromptTextAndNEndsTheProgram) {
  vp.printer.fail_at(0);
  std::string prompt;
  // The row is copied from within the keyboard script, just before "n" is given, because that is
  // when the prompt is up.
  vp.keyboard.then([&] { prompt = row_text(con.screen().cells(), 0); }).type("n");
  con.printer().route_to_printer();
  con.output().write_text(0, 0, "x");
  EXPECT_THROW(con.printer().route_to_screen(), ProgramEnd);
  EXPECT_TRUE(text_at(prompt, 0, "Proc IRA60 line 0, printer not ready"));
  EXPECT_TRUE(text_at(prompt, 65, "Retry? (Y/N)"));
}

TEST_F(PrinterTest, APrinterThatNeverTakesBytesPromptsUntilN) {
  vp.printer.fail_at(0, 1000);
  vp.keyboard.type("yyyN");
  con.printer().route_to_printer();
  con.output().write_text(0, 0, "x");
  EXPECT_THROW(con.printer().route_to_screen(), ProgramEnd);
  // The first attempt and the three after each "y" fail; the fourth prompt gets "N".
  EXPECT_EQ(vp.printer.failures(), 4);
  EXPECT_EQ(vp.printer.text(), "");
}

TEST_F(PrinterTest, APrinterThatTakesNothingForFiveSecondsGetsThePromptAndYGoesOn) {
  vp.printer.stall_at(3);
  std::string prompt;
  std::int64_t shown_at = -1;
  vp.keyboard
      .then([&] {
        prompt = row_text(con.screen().cells(), 0);
        shown_at = vp.clock.now_cs();
        // The printer recovers before "y" is read, so the retry succeeds and only the bytes from
        // the fourth on are still to be sent.
        vp.printer.resume();
      })
      .type("y");
  con.printer().route_to_printer();
  con.output().write_text(0, 0, "0123456789");
  con.printer().route_to_screen();
  EXPECT_TRUE(text_at(prompt, 0, "Proc IRA60 line 0, printer not ready"));
  EXPECT_GE(shown_at, 500);
  // The prompt is due at 500 hundredths; the ten above that leave room for the steps in which the
  // wait is made.
  EXPECT_LT(shown_at, 510);
  EXPECT_EQ(vp.printer.text(), "0123456789");
  EXPECT_EQ(row_text(con.screen().cells(), 0), std::string(CellBuffer::kCols, ' '));
}

TEST_F(PrinterTest, YWaitsForAStalledPrinterAgainAndNEnds) {
  vp.printer.stall_at(0);
  std::vector<std::int64_t> prompts;
  const auto shown = [&] { prompts.push_back(vp.clock.now_cs()); };
  vp.keyboard.then(shown).type("y").then(shown).type("n");
  con.printer().route_to_printer();
  con.output().write_text(0, 0, "x");
  EXPECT_THROW(con.printer().route_to_screen(), ProgramEnd);
  ASSERT_EQ(prompts.size(), 2u);
  // "y" starts a whole new wait of five seconds instead of prompting again at once.
  EXPECT_GE(prompts[1] - prompts[0], 500);
  EXPECT_EQ(vp.printer.text(), "");
}

// Takes one byte a second, as a slow printer may, and nothing in between.
class OneBytePerSecondPrinter final : public platform::Printer {
 public:
  explicit OneBytePerSecondPrinter(platform::Clock& clock) : clock_(clock) {}
  std::uint8_t status() override { return 0x90; }
  // Before next_cs_ nothing is taken. Otherwise only the first byte is, and the status is kOk just
  // when that byte was the last one offered; a caller with more bytes gets kAgain and must offer
  // the rest again.
  platform::PrinterWrite write(std::span<const std::uint8_t> bytes) override {
    if (bytes.empty() || clock_.now_cs() < next_cs_)
      return {0, platform::PrinterWrite::Status::kAgain};
    next_cs_ = clock_.now_cs() + 100;
    text_ += static_cast<char>(bytes[0]);
    return {1, bytes.size() == 1 ? platform::PrinterWrite::Status::kOk
                                 : platform::PrinterWrite::Status::kAgain};
  }
  const std::string& text() const { return text_; }

 private:
  platform::Clock& clock_;
  std::int64_t next_cs_ = 0;
  std::string text_;
};

// Each byte taken starts the 5 seconds again: ten bytes over ten seconds are no stall.
TEST(SlowPrinterTest, APrinterTakingOneByteASecondGetsNoPrompt) {
  VirtualPlatform vp;
  OneBytePerSecondPrinter printer(vp.clock);
  // Only the printer is replaced. It reads the same clock as the console, so the console's waiting
  // is what brings the next byte's time nearer.
  platform::Platform services{vp.display, vp.keyboard, vp.clock, printer, vp.files};
  Console con{services};
  vp.keyboard.type("n");  // the answer to a prompt, which must not come
  con.printer().route_to_printer();
  con.output().write_text(0, 0, "0123456789");
  EXPECT_NO_THROW(con.printer().route_to_screen());
  EXPECT_EQ(printer.text(), "0123456789");
  // The first byte goes at once and the other nine follow at least 100 hundredths apart: 9 x 100 =
  // 900.
  EXPECT_GE(vp.clock.now_cs(), 900);
  EXPECT_FALSE(vp.keyboard.script_done()) << "the failure prompt read a key";
}

TEST_F(PrinterTest, AShorterStallIsNoFailureAndKeysTypedMeanwhileAreKept) {
  vp.printer.stall_at(2, 300);  // about three seconds of waiting
  vp.keyboard.key('k', /*while_busy=*/true);
  con.printer().route_to_printer();
  con.output().write_text(0, 0, "0123");
  con.printer().route_to_screen();
  EXPECT_EQ(vp.printer.text(), "0123");
  EXPECT_GE(vp.clock.now_cs(), 300);
  EXPECT_EQ(con.type_ahead().keys_waiting(), 1u);
  EXPECT_EQ(row_text(con.screen().cells(), 0), std::string(CellBuffer::kCols, ' '));
}

}  // namespace
}  // namespace ira::console
