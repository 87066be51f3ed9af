// The habits of real terminals, on the real binary in tmux: 24 rows, a notice too
// small to read, pipes and files on stdin and stdout, stops, terminals that cannot
// place the cursor, terminals without an alternate screen.
#include <gtest/gtest.h>
#include <signal.h>

#include <chrono>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "e2e_support.h"
#include "tmux_session.h"

namespace ira::e2e {
namespace {

using std::chrono::milliseconds;

// The background of every cell of a capture made with escapes: the 256-colour
// palette entry, or -1 for the terminal's default.
std::vector<std::vector<int>> backgrounds(const std::vector<std::string>& rows) {
  std::vector<std::vector<int>> out;
  for (const auto& row : shown_cells(rows)) {
    out.emplace_back();
    for (const ShownCell& cell : row) out.back().push_back(cell.bg);
  }
  return out;
}

// The text rows of the notice in a pane, joined by blanks, up to the first empty row.
std::string notice_text(const TmuxSession& s) {
  std::string text;
  for (const auto& r : s.screen()) {
    const std::size_t end = r.find_last_not_of(' ');
    if (end == std::string::npos) break;
    text += (text.empty() ? "" : " ") + r.substr(0, end + 1);
  }
  return text;
}

// ---- 80 x 24: the calculator leaves row 24 empty, so 24 rows show it all.

TEST(TerminalE2E, WorkedExamplePrinterBoxAndReportAt80x24) {
  TempDir dir;
  // The printer's directory is missing at first (not ready), then made.
  const std::string printer = (dir.path() / "spool" / "report.txt").string();
  TmuxSession::Options options = printer_options(printer);
  options.height = 24;
  TmuxSession s(options);
  ASSERT_EQ(s.size(), "80x24");
  ASSERT_TRUE(enter_worked_example(s)) << s.row(0);
  auto rows = s.screen();
  ASSERT_EQ(rows.size(), 24u);
  EXPECT_TRUE(contains(rows[1], "╔══")) << rows[1];
  EXPECT_TRUE(contains(rows[6], "Your IRA at Age 60, Assuming That $  2,000")) << rows[6];
  EXPECT_TRUE(contains(rows[15], "Enter Yearly Intrest Rate:     8.0")) << rows[15];
  EXPECT_TRUE(contains(rows[16], "Enter Starting AGE to Begin:  30")) << rows[16];
  EXPECT_TRUE(contains(rows[22], "╚══")) << rows[22];
  EXPECT_EQ(column_of(rows[23], "Enter [E] to EXIT, [N] for NEW Value, or [P] to PRINT"), 12)
      << rows[23];
  EXPECT_EQ(s.format("#{cursor_y},#{cursor_x}"), "23,66");

  s.type("p");
  ASSERT_TRUE(s.wait_until([&] { return readiness_box_shown(s); })) << s.row(9);
  std::filesystem::create_directory(dir / "spool");
  s.keys("Space");
  ASSERT_TRUE(s.wait_until([&] {
    return column_of(s.row(23), "Enter [E] to EXIT or [N] for NEW Value") == 15;
  })) << s.row(23);
  std::ifstream report(printer, std::ios::binary);
  const std::string bytes{std::istreambuf_iterator<char>(report), {}};
  EXPECT_TRUE(contains(bytes, "At Age 60, $ 60,000 Was invested. TOTAL Return is $ ****259,288.05"))
      << bytes.size();
  EXPECT_TRUE(contains(s.row(19), "$ ****259,288.05")) << s.row(19);
  EXPECT_FALSE(contains(s.row(0), "Please enlarge")) << s.row(0);

  // The next pass: the report counted the age up to 60, which is offered now. "8.0"
  // fills the rate field and moves on by itself, so this Enter keeps the age.
  s.type("n");
  ASSERT_TRUE(s.wait_until([&] { return s.format("#{cursor_y}") == "6"; }));
  s.keys("Enter");
  s.type("8.0");
  ASSERT_TRUE(s.wait_until([&] { return s.format("#{cursor_y},#{cursor_x}") == "16,50"; }));
  EXPECT_TRUE(contains(s.row(16), "Enter Starting AGE to Begin:  60")) << s.row(16);
  s.keys("Enter");
  ASSERT_TRUE(s.wait_for_text("Total Value of IRA at Age 60: $ **********0.00")) << s.row(19);
  exit_from_final_choice(s);
}

// ---- Too small: a notice that fits, keys held, Ctrl+C the way out.

struct Size {
  int width;
  int height;
};

void PrintTo(const Size& size, std::ostream* os) {
  *os << size.width << " x " << size.height;
}

class TooSmallE2E : public ::testing::TestWithParam<Size> {};

TEST_P(TooSmallE2E, NoticeFitsTheWidthAndCtrlCEndsWith130) {
  const Size size = GetParam();
  TmuxSession::Options options = printer_options("/nonexistent-dir/x");
  options.width = size.width;
  options.height = size.height;
  TmuxSession s(options);
  const std::string now =
      "(now " + std::to_string(size.width) + " x " + std::to_string(size.height) + ").";
  const std::string whole =
      "Please enlarge the terminal to 80 x 25 " + now + " Press Ctrl+C to quit.";
  ASSERT_TRUE(s.wait_until([&] { return notice_text(s) == whole; })) << notice_text(s);
  for (const auto& r : s.screen()) {
    EXPECT_LE(r.find_last_not_of(' ') + 1, static_cast<std::size_t>(size.width)) << r;
  }
  // Other keys are held, as always; Ctrl+C ends the program at once.
  s.type("e");
  s.keys("Escape");
  s.keys("C-c");
  expect_exit_and_restored(s, 130);
}

INSTANTIATE_TEST_SUITE_P(Sizes, TooSmallE2E,
                         ::testing::Values(Size{60, 20}, Size{40, 10}, Size{20, 8}),
                         [](const auto& info) {
                           return std::to_string(info.param.width) + "x" +
                                  std::to_string(info.param.height);
                         });

TEST(TooSmallE2E, KeysTypedWhileTooSmallWaitInsteadOfActing) {
  TmuxSession s(printer_options("/nonexistent-dir/x"));
  ASSERT_TRUE(enter_worked_example(s));
  ASSERT_TRUE(s.wait_until([&] { return s.format("#{cursor_y},#{cursor_x}") == "23,66"; }));
  s.resize(70, 20);
  ASSERT_TRUE(s.wait_for_text("Please enlarge the terminal"));
  s.type("e");  // the exit choice, held while the screen cannot be seen
  EXPECT_FALSE(s.wait_for_exit(milliseconds(400)));
  EXPECT_TRUE(s.wait_for_text("Please enlarge the terminal", milliseconds(0)));
  s.resize(80, 25);
  expect_exit_and_restored(s, 0);
}

// ---- The margin of a larger terminal shows the border colour (black here).

TEST(TerminalE2E, LargerTerminalCentresTheScreenInTheBorderColour) {
  TmuxSession::Options options;
  options.width = 100;
  options.height = 31;
  TmuxSession s(options);
  ASSERT_TRUE(s.wait_for_text("Assuming That $  2,000"));
  const auto rows = s.screen();
  ASSERT_EQ(rows.size(), 31u);
  // Three rows above, ten columns to the left: the odd row goes below.
  EXPECT_EQ(column_of(rows[3 + 1], "╔══"), 10 + 10) << rows[4];
  EXPECT_EQ(column_of(rows[3 + 6], "Your IRA at Age 60"), 10 + 18) << rows[9];
  // Black is palette entry 16 (entries 0 to 15 follow the user's theme), the
  // screen's own background blue (19).
  const auto bg = backgrounds(s.screen(true));
  const auto at = [&bg](int row, int col) {
    const auto& r = bg[static_cast<std::size_t>(row)];
    return static_cast<std::size_t>(col) < r.size() ? r[static_cast<std::size_t>(col)] : -99;
  };
  struct Cell {
    int row, col, background;
  };
  const Cell cells[] = {{0, 0, 16},  {2, 50, 16},  {3, 9, 16},   {3, 10, 19}, {3, 89, 19},
                        {3, 90, 16}, {27, 10, 19}, {28, 50, 16}, {30, 99, 16}};
  for (const Cell& c : cells) EXPECT_EQ(at(c.row, c.col), c.background) << c.row << "," << c.col;
}

// ---- Eight-bit input: a character typed as two bytes with the eighth bit set
// arrives whole, even where the user's modes strip that bit.

TEST(TerminalE2E, EightBitInputArrivesWhole) {
  TmuxSession::Options options = printer_options("/nonexistent-dir/x");
  options.command = "stty istrip && " + quote(IRA60_BINARY);
  TmuxSession s(options);
  ASSERT_TRUE(enter_worked_example(s));
  ASSERT_TRUE(s.wait_until([&] { return s.format("#{cursor_y},#{cursor_x}") == "23,66"; }));
  s.type("é");  // C3 A9: stripped, it would arrive as "C)"
  ASSERT_TRUE(s.wait_until([&] { return column_of(s.row(23), "é") == 66; })) << s.row(23);
  s.keys("BSpace");
  s.type("e");
  ASSERT_TRUE(s.wait_for_exit()) << s.row(23);
  EXPECT_EQ(s.exit_status(), 0);
}

// ---- Not a terminal on stdin or stdout: the controlling terminal is used.

struct Redirection {
  const char* name;
  std::string command;  // run in the test's directory
  bool status_is_ours;  // false: a pipeline, whose status is the last command's
};

void PrintTo(const Redirection& r, std::ostream* os) {
  *os << r.name;
}

class RedirectedE2E : public ::testing::TestWithParam<Redirection> {};

TEST_P(RedirectedE2E, RunsOnTheControllingTerminalAtItsRealSize) {
  const Redirection& r = GetParam();
  TempDir dir;
  TmuxSession::Options options = printer_options("/nonexistent-dir/x", dir.path());
  options.command = r.command;
  options.width = 100;
  options.height = 30;
  TmuxSession s(options);
  ASSERT_TRUE(s.wait_for_text("Assuming That $  2,000")) << s.row(0);
  // The size is the pane's, not terminfo's 80 x 24.
  EXPECT_EQ(column_of(s.row(2 + 1), "╔══"), 10 + 10) << s.row(3);
  EXPECT_EQ(s.format("#{alternate_on}"), "1");
  // Raw mode: the rate and age move on by themselves, nothing is echoed.
  s.keys("Enter");
  s.type("8.0");
  s.type("30");
  ASSERT_TRUE(s.wait_for_text("Total Value of IRA at Age 60: $ ****259,288.05")) << s.row(19);
  s.keys("C-c");  // a key in raw mode (PgDn), not a signal
  EXPECT_FALSE(s.wait_for_exit(milliseconds(300)));
  s.type("e");
  ASSERT_TRUE(s.wait_for_exit()) << s.row(0);
  if (r.status_is_ours) {
    EXPECT_EQ(s.exit_status(), 0);
  }
  expect_terminal_restored(s);
  // Nothing went into the file or down the pipe.
  if (std::filesystem::exists(dir / "out.txt")) {
    EXPECT_EQ(std::filesystem::file_size(dir / "out.txt"), 0u) << r.name;
  }
}

INSTANTIATE_TEST_SUITE_P(
    Redirections, RedirectedE2E,
    ::testing::Values(Redirection{"StdinFromDevNull", quote(IRA60_BINARY) + " </dev/null", true},
                      Redirection{"StdinFromAPipe", "echo x | " + quote(IRA60_BINARY), true},
                      Redirection{"StdoutToAFile", quote(IRA60_BINARY) + " >out.txt", true},
                      Redirection{"StdoutAndStderrToAPipe",
                                  quote(IRA60_BINARY) + " 2>&1 | cat >out.txt", false}),
    [](const auto& info) { return std::string(info.param.name); });

// ---- Terminals that cannot show the screen are refused before anything is sent.

struct Refusal {
  const char* name;
  std::string env;  // how TERM is set for the program
  std::string reason;
};

// Terminfo entries of the test's own, compiled into `dir`: a screen that cannot
// place the cursor, a printing terminal, and one whose cursor addressing would
// read its numbers as addresses.
void compile_entries(const std::filesystem::path& dir) {
  const std::filesystem::path source = dir / "entries.src";
  std::ofstream(source) << "ira-nocup|a screen without cursor addressing,\n"
                           "\tam, cols#80, lines#24, clear=\\E[H\\E[J, cr=\\r, cud1=\\n,\n"
                           "ira-paper|a printing terminal,\n"
                           "\tam, hc, cols#132, cr=\\r, cud1=\\n, cup=\\E[%i%p1%d;%p2%dH,\n"
                           "ira-hostile|cursor addressing that reads numbers as addresses,\n"
                           "\tcup=\\E[%p1%s;%p2%sH, use=xterm-256color,\n";
  run("tic -o " + quote(dir.string()) + " " + quote(source.string()));
}

void PrintTo(const Refusal& r, std::ostream* os) {
  *os << r.name;
}

class RefusedE2E : public ::testing::TestWithParam<Refusal> {};

TEST_P(RefusedE2E, OneLineOnStderrAndStatus1) {
  const Refusal& r = GetParam();
  TempDir dir;
  compile_entries(dir.path());
  TmuxSession::Options options;
  options.dir = dir.path();
  options.env["TERMINFO"] = dir.path();
  options.command = r.env + " " + quote(IRA60_BINARY) + " 2>err.txt";
  TmuxSession s(options);
  ASSERT_TRUE(s.wait_for_exit()) << s.row(0);
  EXPECT_EQ(s.exit_status(), 1);
  // Nothing reached the terminal: the shell's line is the first and only one.
  const auto rows = s.screen();
  EXPECT_TRUE(rows[0].starts_with("ira60-exit=1")) << rows[0];
  EXPECT_EQ(s.format("#{alternate_on}"), "0");
  std::ifstream err(dir / "err.txt");
  const std::string text{std::istreambuf_iterator<char>(err), {}};
  EXPECT_EQ(text, "ira60: cannot use this terminal: " + r.reason + "\n");
}

INSTANTIATE_TEST_SUITE_P(
    Terms, RefusedE2E,
    ::testing::Values(
        Refusal{"Dumb", "TERM=dumb", "TERM=dumb cannot move the cursor"},
        Refusal{"NoCursorAddressing", "TERM=ira-nocup", "TERM=ira-nocup cannot move the cursor"},
        Refusal{"PrintingTerminal", "TERM=ira-paper", "TERM=ira-paper is a printing terminal"},
        Refusal{"HostileCursorAddressing", "TERM=ira-hostile",
                "TERM=ira-hostile cannot move the cursor"},
        Refusal{"Unset", "env -u TERM", "TERM is not set"},
        Refusal{"Empty", "TERM=", "TERM is not set"},
        Refusal{"Unknown", "TERM=no-such-terminal-xyz",
                "TERM=no-such-terminal-xyz has no terminfo entry"},
        Refusal{"ControlBytesQuoted", "TERM=\"$(printf 'x\\033]2;PWNED\\007')\"",
                "TERM=x\\e]2;PWNED\\a has no terminfo entry"}),
    [](const auto& info) { return std::string(info.param.name); });

// ---- No alternate screen: the exit leaves the screen cleared in the terminal's own
// colours and the prompt at the top.

struct NoAlternate {
  const char* name;
  std::string term;
  bool colour;
  int width, height;
};

void PrintTo(const NoAlternate& c, std::ostream* os) {
  *os << c.name;
}

class NoAlternateScreenE2E : public ::testing::TestWithParam<NoAlternate> {};

TEST_P(NoAlternateScreenE2E, ExitClearsTheScreenAndLeavesTheCursorTopLeft) {
  const NoAlternate& c = GetParam();
  TempDir dir;
  // tmux's own entry without its alternate screen, in colour.
  const std::filesystem::path source = dir.path() / "noalt.src";
  std::ofstream(source) << "ira-noalt|tmux-256color without the alternate screen,\n"
                           "\tsmcup@, rmcup@, use=tmux-256color,\n";
  run("tic -x -o " + quote(dir.path().string()) + " " + quote(source.string()));
  TmuxSession::Options options = printer_options("/nonexistent-dir/x");
  options.env["TERMINFO"] = dir.path();
  options.term = c.term;
  options.width = c.width;
  options.height = c.height;
  TmuxSession s(options);
  ASSERT_TRUE(enter_worked_example(s)) << s.row(19);
  s.type("e");
  ASSERT_TRUE(s.wait_for_exit()) << s.row(0);
  EXPECT_EQ(s.exit_status(), 0);
  const auto rows = s.screen();
  // The shell wrote its line where the cursor was left: the top left of the
  // terminal, also where the screen sat centred in a larger one.
  EXPECT_TRUE(rows[0].starts_with("ira60-exit=0")) << rows[0];
  for (std::size_t r = 1; r < rows.size(); ++r) EXPECT_TRUE(blank(rows[r])) << r << ": " << rows[r];
  if (c.colour) {
    // Cleared in the terminal's own colours: no background colour anywhere.
    for (const auto& row : shown_cells(s.screen(true))) {
      for (const ShownCell& cell : row) EXPECT_EQ(cell.bg, -1) << cell.glyph;
    }
  }
  EXPECT_EQ(s.format("#{cursor_flag}"), "1");
}

INSTANTIATE_TEST_SUITE_P(Terms, NoAlternateScreenE2E,
                         ::testing::Values(NoAlternate{"TmuxWithoutAlternateScreenLarger",
                                                       "ira-noalt", true, 100, 30},
                                           NoAlternate{"Vt100", "vt100", false, 80, 25}),
                         [](const auto& info) { return std::string(info.param.name); });

// An entry whose other capabilities are hostile (string parameters, fields wider
// than the screen, a template that gives nothing): they are left unused, and the
// worked example runs to its end.
TEST(HostileEntryE2E, UnusableCapabilitiesAreLeftAlone) {
  TempDir dir;
  const std::filesystem::path source = dir.path() / "hostile.src";
  std::ofstream(source)
      << "ira-hostile-moves|xterm-256color with hostile capabilities,\n"
         "\thpa=\\E[%p1%sG, vpa=%?%p1%{500}%>%t\\E[%p1%dd%;, cuf=%p1%999d%p1%999d%p1%999d,\n"
         "\tsetab=\\E[4%p1%lm, rep=%p1%c\\E[%p2%sb, csr=\\E[%p1%s;%p2%sr, Ss=\\E[%p1%s q,\n"
         "\tuse=xterm-256color,\n";
  run("tic -x -o " + quote(dir.path().string()) + " " + quote(source.string()));
  TmuxSession::Options options = printer_options("/nonexistent-dir/x");
  options.env["TERMINFO"] = dir.path();
  options.term = "ira-hostile-moves";
  TmuxSession s(options);
  ASSERT_TRUE(enter_worked_example(s)) << s.row(19);
  EXPECT_TRUE(contains(s.row(19), "Total Value of IRA at Age 60: $ ****259,288.05")) << s.row(19);
  s.type("e");
  ASSERT_TRUE(s.wait_for_exit()) << s.row(0);
  EXPECT_EQ(s.exit_status(), 0);
}

// A terminal that ignores the alternate screen its entry offers: the program
// cannot tell, and clears the screen anyway before leaving it, so the shell's
// prompt comes at the top of a clear screen.
TEST(AlternateScreenIgnoredE2E, TheScreenIsLeftClear) {
  TmuxSession::Options options = printer_options("/nonexistent-dir/x");
  options.tmux_options.push_back("alternate-screen off");
  TmuxSession s(options);
  ASSERT_TRUE(enter_worked_example(s)) << s.row(19);
  s.type("e");
  ASSERT_TRUE(s.wait_for_exit()) << s.row(0);
  EXPECT_EQ(s.exit_status(), 0);
  const auto rows = s.screen();
  EXPECT_TRUE(rows[0].starts_with("ira60-exit=0")) << rows[0];
  for (std::size_t r = 1; r < rows.size(); ++r) EXPECT_TRUE(blank(rows[r])) << r << ": " << rows[r];
}

// ---- Eight colours: the fields' yellow on brown, one colour there, shows as
// black on brown, whatever the terminal does with bold.

class EightColoursE2E : public ::testing::TestWithParam<const char*> {};

TEST_P(EightColoursE2E, FieldValuesStandOutFromTheirBackground) {
  TmuxSession::Options options = printer_options("/nonexistent-dir/x");
  options.term = GetParam();
  TmuxSession s(options);
  ASSERT_TRUE(enter_worked_example(s)) << s.row(19);
  const auto cells = shown_cells(s.screen(true));
  struct Field {
    int row;
    std::string value;
  };
  for (const Field& f :
       {Field{6, "2,000"}, Field{15, "8.0"}, Field{16, "30"}, Field{19, "****259,288.05"}}) {
    const int col = column_of(s.row(f.row), f.value);
    ASSERT_GE(col, 0) << s.row(f.row);
    for (int c = col; c < col + static_cast<int>(f.value.size()); ++c) {
      const ShownCell& cell = cells[static_cast<std::size_t>(f.row)][static_cast<std::size_t>(c)];
      EXPECT_EQ(cell, (ShownCell{std::string(1, f.value[static_cast<std::size_t>(c - col)]), 0, 3}))
          << "row " << f.row << ", column " << c;
    }
  }
  // The text around them keeps its white on blue.
  EXPECT_EQ(cells[5][20], (ShownCell{"T", 7, 4}));
}

INSTANTIATE_TEST_SUITE_P(Terms, EightColoursE2E,
                         ::testing::Values("xterm", "linux", "screen", "ansi", "rxvt"),
                         [](const auto& info) { return std::string(info.param); });

// ---- The same cells, however few the bytes: the entry screen, the worked
// example's result and the printer box as an earlier build drew them (captures
// with escapes in tests/e2e/fixtures, one set per TERM), cell by cell: glyph, the
// line-drawing set read as its glyph, colours; cells past a row's end are blanks
// in the default colours.

std::vector<std::vector<ShownCell>> full_rows(const std::vector<std::string>& capture) {
  auto rows = shown_cells(capture);
  rows.resize(25);
  for (auto& row : rows) row.resize(80, ShownCell{" ", -1, -1});
  return rows;
}

std::vector<std::string> fixture_rows(const std::string& name) {
  std::ifstream in(std::string(IRA60_SOURCE_DIR) + "/tests/e2e/fixtures/" + name);
  std::vector<std::string> rows;
  for (std::string line; std::getline(in, line);) rows.push_back(line);
  return rows;
}

class SameCellsE2E : public ::testing::TestWithParam<const char*> {};

TEST_P(SameCellsE2E, ScreensShowTheSameCellsAsBefore) {
  const std::string term = GetParam();
  TmuxSession::Options options = printer_options("/nonexistent-dir/x");
  options.term = term;
  TmuxSession s(options);
  ASSERT_TRUE(s.wait_for_text("Assuming That $  2,000"));
  struct Screen {
    std::string fixture;
    std::vector<std::vector<ShownCell>> shown;
  };
  std::vector<Screen> screens;
  screens.push_back({"first_paint", full_rows(s.screen(true))});
  ASSERT_TRUE(enter_worked_example(s)) << s.row(19);
  screens.push_back({"worked_example", full_rows(s.screen(true))});
  s.type("p");
  ASSERT_TRUE(s.wait_until([&] { return readiness_box_shown(s); })) << s.row(9);
  screens.push_back({"printer_box", full_rows(s.screen(true))});
  for (const Screen& screen : screens) {
    const std::string name = screen.fixture + "." + term + ".txt";
    const auto fixture = fixture_rows(name);
    ASSERT_EQ(fixture.size(), 25u) << name;
    const auto want = full_rows(fixture);
    for (std::size_t r = 0; r < want.size(); ++r) {
      EXPECT_EQ(screen.shown[r], want[r]) << name << ", row " << r;
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Terms, SameCellsE2E, ::testing::Values("tmux-256color", "xterm-256color"),
                         [](const auto& info) {
                           std::string name = info.param;
                           for (char& c : name) {
                             if (c == '-') c = '_';
                           }
                           return name;
                         });

// ---- Stopped and continued: the modes are set again and the screen repainted.

// The process state letter from /proc (R, S, T for stopped, ...).
char process_state(int pid) {
  std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
  std::string line;
  std::getline(stat, line);
  const std::size_t at = line.rfind(')');
  return at == std::string::npos || at + 2 >= line.size() ? '?' : line[at + 2];
}

// What a shell does to the terminal while the program is stopped: its own modes
// back, and output of its own over the program's screen.
void use_terminal_meanwhile(const TmuxSession& s) {
  const std::string tty = quote(s.format("#{pane_tty}"));
  run("stty -F " + tty + " sane; printf '\\033[H\\033[2Jthe shell was here\\n' >" + tty);
}

// SIGSTOP from outside, the shell's modes and output meanwhile, SIGCONT.
TEST(StopE2E, ContinueAfterSigstopTakesTheTerminalAgainAndRepaints) {
  TmuxSession s(printer_options("/nonexistent-dir/x"));
  ASSERT_TRUE(s.wait_for_text("Assuming That $  2,000"));
  ASSERT_TRUE(s.wait_until([&] { return s.format("#{cursor_y}") == "6"; }));
  const auto before = s.screen();
  const int pid = s.pid();
  ASSERT_GT(pid, 0);
  ASSERT_EQ(::kill(pid, SIGSTOP), 0);
  ASSERT_TRUE(s.wait_until([&] { return process_state(pid) == 'T'; }));
  use_terminal_meanwhile(s);
  ASSERT_TRUE(s.wait_for_text("the shell was here"));
  ASSERT_EQ(::kill(pid, SIGCONT), 0);
  ASSERT_TRUE(s.wait_until([&] { return s.screen() == before; })) << s.row(0);
  const std::string modes = tty_modes(s);
  EXPECT_TRUE(contains(modes, " -icanon ") && contains(modes, " -echo ") &&
              contains(modes, " -isig "))
      << modes;
  // Keys work as before the stop.
  s.keys("Enter");
  s.type("8.0");
  s.type("30");
  ASSERT_TRUE(s.wait_for_text("Total Value of IRA at Age 60: $ ****259,288.05")) << s.row(19);
  exit_from_final_choice(s);
}

// SIGTSTP under a shell with job control, then fg: the shell's normal screen and
// modes while stopped, the calculator again after.
TEST(StopE2E, SigtstpGivesTheTerminalToTheShellUntilFg) {
  TmuxSession::Options options = printer_options("/nonexistent-dir/x");
  options.env["PS1"] = "$ ";
  options.command = "bash --norc --noprofile -i";
  TmuxSession s(options);
  ASSERT_TRUE(s.wait_for_text("$"));
  s.type(quote(IRA60_BINARY));
  s.keys("Enter");
  ASSERT_TRUE(s.wait_for_text("Assuming That $  2,000"));
  ASSERT_TRUE(s.wait_until([&] { return s.format("#{cursor_y}") == "6"; }));
  const auto before = s.screen();
  const std::string shell = std::to_string(s.pid());
  const std::string child = run("pgrep -P " + shell);
  ASSERT_FALSE(child.empty());
  const int pid = std::stoi(child);
  ASSERT_EQ(::kill(pid, SIGTSTP), 0);
  ASSERT_TRUE(s.wait_until([&] { return process_state(pid) == 'T'; }));
  // The shell has its screen back, with the cursor shown.
  ASSERT_TRUE(s.wait_for_text("Stopped")) << s.row(0);
  EXPECT_EQ(s.format("#{alternate_on}"), "0");
  EXPECT_EQ(s.format("#{cursor_flag}"), "1");
  use_terminal_meanwhile(s);
  s.type("fg");
  s.keys("Enter");
  ASSERT_TRUE(s.wait_until([&] { return s.screen() == before; })) << s.row(0);
  EXPECT_EQ(s.format("#{alternate_on}"), "1");
  const std::string modes = tty_modes(s);
  EXPECT_TRUE(contains(modes, " -icanon ") && contains(modes, " -echo ")) << modes;
  s.keys("Enter");
  s.type("8.0");
  s.type("30");
  ASSERT_TRUE(s.wait_for_text("Total Value of IRA at Age 60: $ ****259,288.05")) << s.row(19);
  s.type("e");
  // fg ended with the program's status; the shell then leaves with it.
  ASSERT_TRUE(s.wait_until([&] { return s.format("#{alternate_on}") == "0"; }));
  s.type("exit");
  s.keys("Enter");
  expect_exit_and_restored(s, 0);
}

// ---- Escape over a slow link: a key's bytes may arrive apart.

// Each timing is 3x or more from the escape timeout in force (100 ms unless
// ESCDELAY says), on the side the case needs, and the settle time is 3x the
// timeout: under load a byte may come late, but not by that much.
struct EscapeCase {
  const char* name;
  std::string escdelay;  // ESCDELAY, unset when empty
  std::string rest;      // sent gap_ms after the Escape byte; nothing when empty
  const char* gap;       // the gap, in seconds for sleep(1)
  int settle_ms;         // how long nothing else may follow
  std::string cursor;    // where the cursor ends: "6,58" one place left, "15,50" the rate field
};

void PrintTo(const EscapeCase& c, std::ostream* os) {
  *os << c.name;
}

class EscapeTimeoutE2E : public ::testing::TestWithParam<EscapeCase> {};

// 5000 typed into the contribution field, then Escape, and after the gap (timed
// by the tmux server itself) the rest of a Left key, if any.
TEST_P(EscapeTimeoutE2E, ASplitKeyIsOneKeyALoneEscapeIsEscape) {
  const EscapeCase& c = GetParam();
  TmuxSession::Options options = printer_options("/nonexistent-dir/x");
  if (!c.escdelay.empty()) options.env["ESCDELAY"] = c.escdelay;
  TmuxSession s(options);
  ASSERT_TRUE(s.wait_for_text("Assuming That $  2,000"));
  s.type("5000");
  ASSERT_TRUE(s.wait_until([&] { return s.format("#{cursor_y},#{cursor_x}") == "6,59"; }));
  std::string command = "send-keys -t 0 -H 1b";
  if (!c.rest.empty())
    command +=
        " \\; run-shell 'sleep " + std::string(c.gap) + "' \\; send-keys -t 0 -l " + quote(c.rest);
  s.tmux(command);
  ASSERT_TRUE(s.wait_until([&] { return s.format("#{cursor_y},#{cursor_x}") == c.cursor; }))
      << s.format("#{cursor_y},#{cursor_x}");
  // Settled: nothing else follows once the timeout has passed.
  std::this_thread::sleep_for(milliseconds(c.settle_ms));
  EXPECT_EQ(s.format("#{cursor_y},#{cursor_x}"), c.cursor);
}

INSTANTIATE_TEST_SUITE_P(
    Links, EscapeTimeoutE2E,
    ::testing::Values(
        EscapeCase{"LeftSplitBy20msIsOneKey", "", "[D", "0.02", 300, "6,58"},
        EscapeCase{"LoneEscapeIsEscape", "", "", "", 300, "15,50"},
        EscapeCase{"EscdelayOf10msMakesA60msSplitAnEscape", "10", "[D", "0.06", 300, "15,50"},
        EscapeCase{"EscdelayOf250msKeepsA60msSplitOneKey", "250", "[D", "0.06", 750, "6,58"}),
    [](const auto& info) { return std::string(info.param.name); });

// ---- Mouse reports: an earlier program's tracking is turned off, and reports
// already on their way are dropped whole.

// The mouse modes tmux sees on in the pane: any tracking, UTF-8 and SGR forms.
std::string mouse_modes(const TmuxSession& s) {
  return s.format("#{mouse_any_flag}#{mouse_utf8_flag}#{mouse_sgr_flag}");
}

constexpr const char* kMouseOn = "printf '\\033[?1000h\\033[?1003h\\033[?1005h\\033[?1006h'";

TEST(MouseE2E, TrackingOffAtStartAfterAStopAndAtExitAndClicksTypeNothing) {
  TmuxSession::Options options = printer_options("/nonexistent-dir/x");
  options.command = std::string(kMouseOn) + " && " + quote(IRA60_BINARY);
  TmuxSession s(options);
  ASSERT_TRUE(s.wait_for_text("Assuming That $  2,000"));
  EXPECT_TRUE(s.wait_until([&] { return mouse_modes(s) == "000"; })) << mouse_modes(s);

  // Two X10 clicks (press and release at column 18, row 18), an SGR click, a
  // urxvt click: none of their bytes reaches the contribution field.
  s.tmux("send-keys -t 0 -H 1b 5b 4d 20 32 32 1b 5b 4d 23 32 32");
  s.tmux("send-keys -t 0 -l " + quote("\x1b[<0;18;18M\x1b[<0;18;18m\x1b[32;18;18M"));
  s.type("7");
  ASSERT_TRUE(s.wait_for_text("Assuming That $ 7")) << s.row(6);
  EXPECT_TRUE(contains(s.row(6), "Assuming That $ 7 ,   ")) << s.row(6);

  // Tracking turned on while stopped is off again after the continue.
  const std::string tty = quote(s.format("#{pane_tty}"));
  const int pid = s.pid();
  ASSERT_GT(pid, 0);
  ASSERT_EQ(::kill(pid, SIGSTOP), 0);
  ASSERT_TRUE(s.wait_until([&] { return process_state(pid) == 'T'; }));
  run(std::string(kMouseOn) + " >" + tty);
  ASSERT_TRUE(s.wait_until([&] { return mouse_modes(s) == "111"; })) << mouse_modes(s);
  ASSERT_EQ(::kill(pid, SIGCONT), 0);
  EXPECT_TRUE(s.wait_until([&] { return mouse_modes(s) == "000"; })) << mouse_modes(s);

  // And on the way out, whoever turned it on meanwhile.
  run(std::string(kMouseOn) + " >" + tty);
  ASSERT_TRUE(s.wait_until([&] { return mouse_modes(s) == "111"; })) << mouse_modes(s);
  ASSERT_EQ(::kill(pid, SIGTERM), 0);
  ASSERT_TRUE(s.wait_for_exit());
  EXPECT_EQ(mouse_modes(s), "000");
}

// ---- Flow control: Ctrl+S and Ctrl+Q are keys, even where the user's modes
// have IXON and IXOFF on.

TEST(FlowControlE2E, CtrlSReachesTheCalculatorAsLeft) {
  TmuxSession::Options options = printer_options("/nonexistent-dir/x");
  options.command = "stty ixon ixoff && " + quote(IRA60_BINARY);
  TmuxSession s(options);
  ASSERT_TRUE(s.wait_for_text("Assuming That $  2,000"));
  s.type("5000");
  ASSERT_TRUE(s.wait_until([&] { return s.format("#{cursor_y},#{cursor_x}") == "6,59"; }));
  const std::string modes = tty_modes(s);
  EXPECT_TRUE(contains(modes, " -ixon ") && contains(modes, " -ixoff ")) << modes;
  s.keys("C-s");
  ASSERT_TRUE(s.wait_until([&] { return s.format("#{cursor_y},#{cursor_x}") == "6,58"; }))
      << s.format("#{cursor_y},#{cursor_x}");
  // Output still flows: a Ctrl+S taken by the terminal would have stopped it.
  s.keys("C-d");
  ASSERT_TRUE(s.wait_until([&] { return s.format("#{cursor_y},#{cursor_x}") == "6,59"; }));
  s.type("9");
  EXPECT_TRUE(s.wait_for_text("Assuming That $ 50,009")) << s.row(6);
}

}  // namespace
}  // namespace ira::e2e
