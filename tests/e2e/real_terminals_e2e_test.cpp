// The real program in real terminal programs (xterm, rxvt-unicode, st, GNU screen
// and tmux, on a private X server): what the terminal itself shows, read through
// its own screen dump and a screenshot of its window. Every frame whole and
// joined, every field value and the total legible (a contrast of 4.5:1 or more
// with their background, from the screenshot's pixels), and E leaves a cleared
// screen with the shell's next line on the first row.
#include <gtest/gtest.h>

#include <chrono>
#include <optional>
#include <ostream>
#include <string>
#include <thread>
#include <vector>

#include "e2e_support.h"
#include "frames.h"
#include "screen_picture.h"
#include "x_terminal.h"

namespace ira::e2e {
namespace {

using namespace std::chrono_literals;
using testing::Frame;
using testing::RealTerminal;
using testing::ScreenPicture;
using testing::TerminalProgram;

struct TerminalCase {
  const char* name;
  TerminalProgram program;
  std::string term;  // what xterm announces; the others announce their own
};

void PrintTo(const TerminalCase& c, std::ostream* out) {
  *out << c.name;
}

// A stretch of text on a row whose glyphs must stand out from their background.
struct Legible {
  int row;
  std::string text;
};

// The screen's frames: the calculator's double frame, the single frame of the
// entry fields and the printer readiness box (which covers the single frame's top).
constexpr Frame kOuterFrame{1, 10, 22, 69, true};
constexpr Frame kFieldsFrame{14, 12, 21, 67, false};
constexpr Frame kReadinessFrame{8, 21, 14, 57, false};
constexpr double kLeastContrast = 4.5;

std::string joined_rows(const std::vector<std::string>& rows) {
  std::string text;
  for (std::size_t r = 0; r < rows.size(); ++r)
    text += (r < 10 ? " " : "") + std::to_string(r) + "|" + rows[r] + "\n";
  return text;
}

// The text `l` on the screen `rows`, its glyphs standing out from their
// background in the screenshot `picture`.
void expect_legible(const ScreenPicture& picture, const std::vector<std::string>& rows,
                    const Legible& l) {
  const int col = l.row < static_cast<int>(rows.size())
                      ? column_of(rows[static_cast<std::size_t>(l.row)], l.text)
                      : -1;
  ASSERT_GE(col, 0) << '"' << l.text << "\" not on row " << l.row << "\n" << joined_rows(rows);
  const double contrast =
      picture.lowest_contrast(l.row, col, static_cast<int>(testing::utf8_cells(l.text).size()));
  const ScreenPicture::CellColours colours = picture.cell(l.row, col + 1);
  EXPECT_GE(contrast, kLeastContrast)
      << '"' << l.text << "\" on row " << l.row << ", column " << col << ": "
      << (colours.glyph ? testing::to_hex(*colours.glyph) : "no glyph") << " on "
      << testing::to_hex(colours.background);
}

// What the terminal shows on one screen: these frames whole and no others, and
// these texts legible in the screenshot.
void expect_screen(const RealTerminal& t, const std::vector<Frame>& frames,
                   const std::vector<Legible>& legible) {
  const std::vector<std::string> rows = t.dump();
  ASSERT_FALSE(rows.empty()) << "the terminal made no screen dump\n" << t.log();
  EXPECT_EQ(testing::whole_frames(rows), frames) << joined_rows(rows);
  const std::optional<ScreenPicture> picture = t.picture();
  ASSERT_TRUE(picture.has_value()) << "no screenshot of the window\n" << t.log();
  for (const Legible& l : legible) expect_legible(*picture, rows, l);
}

class RealTerminalE2E : public ::testing::TestWithParam<TerminalCase> {};

TEST_P(RealTerminalE2E, EveryScreenWholeAndLegibleAndEClearsTheScreen) {
  const TerminalCase& c = GetParam();
  if (const std::string why = testing::missing_for(c.program); !why.empty()) GTEST_SKIP() << why;
  TempDir dir;
  testing::XServer x;
  ASSERT_FALSE(x.display().empty()) << x.failure();
  // The shell prints the status after the program, the first thing it writes,
  // and leaves the cursor after it.
  RealTerminal t(x,
                 {c.program, c.term,
                  "IRA60_PRINTER=/nonexistent-dir/x " + quote(IRA60_BINARY) +
                      "; printf ira60-exit=%s $?; exec sleep 600"},
                 dir.path());
  ASSERT_TRUE(t.started()) << "no window\n" << t.log();

  ASSERT_TRUE(t.wait_for_text("Assuming That $  2,000")) << joined_rows(t.dump()) << t.log();
  {
    SCOPED_TRACE("the entry screen");
    expect_screen(t, {kOuterFrame, kFieldsFrame}, {{6, "2,000"}});
  }

  t.key("Return");
  t.type("8.0");
  t.type("30");
  ASSERT_TRUE(t.wait_for_text("$ ****259,288.05")) << joined_rows(t.dump());
  {
    SCOPED_TRACE("the worked example");
    expect_screen(t, {kOuterFrame, kFieldsFrame},
                  {{6, "2,000"}, {15, "8.0"}, {16, "30"}, {19, "****259,288.05"}});
  }

  t.type("p");
  ASSERT_TRUE(t.wait_for_text("Printer apparantly not ready")) << joined_rows(t.dump());
  {
    SCOPED_TRACE("the printer readiness box");
    expect_screen(t, {kOuterFrame, kReadinessFrame},
                  {{9, "Printer apparantly not ready"}, {13, "Press a key..."}});
  }

  // Escape gives up printing; a new pass keeps the values, and E ends the program.
  t.key("Escape");
  ASSERT_TRUE(t.wait_until_gone("Printer apparantly not ready")) << joined_rows(t.dump());
  std::this_thread::sleep_for(300ms);  // Escape alone (three timeouts), not the start of a key
  for (int i = 0; i < 3; ++i) t.key("Return");
  ASSERT_TRUE(t.wait_for_text("or [P] to PRINT")) << joined_rows(t.dump());
  t.type("e");
  ASSERT_TRUE(t.wait_for_text("ira60-exit=")) << joined_rows(t.dump());
  const std::vector<std::string> rows = t.dump();
  ASSERT_FALSE(rows.empty());
  EXPECT_EQ(rows[0], "ira60-exit=0") << joined_rows(rows);
  std::vector<std::size_t> not_blank;
  for (std::size_t r = 1; r < rows.size(); ++r)
    if (!blank(rows[r])) not_blank.push_back(r);
  EXPECT_TRUE(not_blank.empty()) << not_blank.size() << " rows below the first are not blank\n"
                                 << joined_rows(rows);
  // Below the shell's line, the terminal's own background (black here) only.
  const std::optional<ScreenPicture> picture = t.picture();
  ASSERT_TRUE(picture.has_value());
  EXPECT_TRUE(picture->rows_are(1, testing::Rgb{0, 0, 0}))
      << "rows 1 to 24 are not all the terminal's background";
}

INSTANTIATE_TEST_SUITE_P(
    Terminals, RealTerminalE2E,
    ::testing::Values(TerminalCase{"XtermAsXterm", TerminalProgram::kXterm, "xterm"},
                      TerminalCase{"XtermAsXterm256color", TerminalProgram::kXterm,
                                   "xterm-256color"},
                      TerminalCase{"RxvtUnicode", TerminalProgram::kRxvtUnicode, ""},
                      TerminalCase{"St", TerminalProgram::kSt, ""},
                      TerminalCase{"GnuScreen", TerminalProgram::kGnuScreen, ""},
                      TerminalCase{"Tmux", TerminalProgram::kTmux, ""}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace ira::e2e
