// The real binary on a pseudo-terminal of the test's own, where what matters is
// the exact bytes it sends or what happens when the terminal is not there.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <functional>
#include <optional>
#include <string>
#include <thread>

#include "e2e_support.h"
#include "pty_driver.h"

namespace ira::e2e {
namespace {

using std::chrono::milliseconds;
using std::chrono::steady_clock;

// ira60 on a pseudo-terminal of its own (or without a terminal), TERM as given, its
// printer in a missing directory.
class PtyProgram : public testing::PtyProgram {
 public:
  explicit PtyProgram(const std::string& term, bool with_terminal = true,
                      bool ignore_hangup = false)
      : testing::PtyProgram(
            IRA60_BINARY,
            {with_terminal,
             ignore_hangup,
             {{"TERM", term}, {"LANG", "C.UTF-8"}, {"IRA60_PRINTER", "/nonexistent-dir/x"}}}) {}
};

TEST(PtyE2E, WithoutAnyTerminalOneLineOnStderrNothingOnStdoutStatus1) {
  PtyProgram p("xterm-256color", /*with_terminal=*/false);
  const auto status = p.wait_for_exit();
  ASSERT_TRUE(status.has_value());
  ASSERT_TRUE(WIFEXITED(*status)) << *status;
  EXPECT_EQ(WEXITSTATUS(*status), 1);
  EXPECT_EQ(p.output(), "");
  EXPECT_TRUE(p.errors().starts_with("ira60: needs a terminal: ")) << p.errors();
  EXPECT_EQ(p.errors().find('\n'), p.errors().size() - 1) << p.errors();
}

// The last cursor shape (DECSCUSR, CSI n SP q) sent, or -1 when none was.
int last_cursor_shape(const std::string& bytes) {
  const std::size_t end = bytes.rfind(" q");
  if (end == std::string::npos) return -1;
  const std::size_t start = bytes.rfind("\x1b[", end);
  if (start == std::string::npos) return -1;
  const std::string n = bytes.substr(start + 2, end - start - 2);
  return n.empty() ? 0 : std::stoi(n);
}

enum class WayOut { kExitChoice, kSigterm };

struct ShapeCase {
  const char* name;
  WayOut way_out;
};

void PrintTo(const ShapeCase& c, std::ostream* os) {
  *os << c.name;
}

class CursorShapeE2E : public ::testing::TestWithParam<ShapeCase> {};

// The program shows the PC's underline cursor; the user's own shape (0: the
// terminal's default) comes back on the way out.
TEST_P(CursorShapeE2E, TheUsersCursorShapeComesBack) {
  PtyProgram p("xterm-256color");
  ASSERT_TRUE(p.wait_for_output("Assuming That $")) << p.output().size();
  ASSERT_TRUE(p.wait_until([&] { return last_cursor_shape(p.output()) == 3; }))
      << last_cursor_shape(p.output());
  if (GetParam().way_out == WayOut::kExitChoice) {
    p.type("\r8.030");
    ASSERT_TRUE(p.wait_for_output("259,288.05"));
    p.type("e");
  } else {
    ::kill(p.pid(), SIGTERM);
  }
  ASSERT_TRUE(p.wait_for_exit().has_value());
  EXPECT_EQ(last_cursor_shape(p.output()), 0);
}

INSTANTIATE_TEST_SUITE_P(WaysOut, CursorShapeE2E,
                         ::testing::Values(ShapeCase{"ExitChoice", WayOut::kExitChoice},
                                           ShapeCase{"Sigterm", WayOut::kSigterm}),
                         [](const auto& info) { return std::string(info.param.name); });

// The way out draws nothing: CAN first, the attributes and colours off, the
// screen cleared with the cursor at the top left (left so where a terminal
// ignores the alternate screen), and the alternate screen left last.
TEST(PtyE2E, TheExitClearsTheScreenThenLeavesTheAlternateScreen) {
  PtyProgram p("xterm-256color");
  ASSERT_TRUE(p.wait_for_output("Assuming That $"));
  p.type("\r8.030");
  ASSERT_TRUE(p.wait_for_output("259,288.05"));
  // The frame with the total has come whole once nothing more arrives.
  std::size_t seen = 0;
  ASSERT_TRUE(p.wait_until([&] {
    const bool quiet = p.output().size() == seen;
    seen = p.output().size();
    std::this_thread::sleep_for(milliseconds(100));
    return quiet;
  }));
  p.type("e");
  ASSERT_TRUE(p.wait_for_exit().has_value());
  const std::string exit = p.output().substr(seen);
  ASSERT_FALSE(exit.empty());
  EXPECT_EQ(exit.front(), '\x18') << exit.size() << " bytes before leaving";
  // sgr0 and op of xterm-256color, then its clear, before rmcup.
  const std::size_t reset = exit.find("\x1b(B\x1b[m\x1b[39;49m");
  const std::size_t clear = exit.find("\x1b[H\x1b[2J");
  const std::size_t leave = exit.find("\x1b[?1049l");
  ASSERT_NE(reset, std::string::npos) << exit.size() << " bytes at exit";
  ASSERT_NE(clear, std::string::npos) << exit.size() << " bytes at exit";
  ASSERT_NE(leave, std::string::npos) << exit.size() << " bytes at exit";
  EXPECT_LT(reset, clear);
  EXPECT_LT(clear, leave);
  // Only that erase and mode changes: no other erase, and no character drawn.
  std::string drawn;
  for (std::size_t i = 0; i < exit.size(); ++i) {
    if (exit[i] == '\x1b' && i + 1 < exit.size() && exit[i + 1] == '[') {
      std::size_t end = i + 2;
      while (end < exit.size() && !(exit[end] >= 0x40 && exit[end] <= 0x7e)) ++end;
      if (end < exit.size() && (exit[end] == 'J' || exit[end] == 'K')) drawn += "erase ";
      i = end;
    } else if (exit[i] == '\x1b') {  // ESC ( B and the like: intermediates, then a final
      while (i + 1 < exit.size() && exit[i + 1] >= 0x20 && exit[i + 1] <= 0x2f) ++i;
      ++i;
    } else if (static_cast<unsigned char>(exit[i]) >= 0x20) {
      drawn += exit[i];
    }
  }
  EXPECT_EQ(drawn, "erase ") << exit.size() << " bytes at exit";
  EXPECT_LT(exit.size(), 128u);
}

// A terminal that goes away (its window closed) ends the program: by the SIGHUP
// that comes with it, or, where SIGHUP is ignored, because every read fails then,
// instead of leaving the program to spin on a dead descriptor.
TEST(PtyE2E, ATerminalThatGoesAwayEndsTheProgram) {
  for (const bool ignore_hangup : {false, true}) {
    SCOPED_TRACE(ignore_hangup ? "SIGHUP ignored" : "SIGHUP as by default");
    PtyProgram p("xterm-256color", true, ignore_hangup);
    ASSERT_TRUE(p.wait_for_output("Assuming That $"));
    p.close_terminal();
    const auto status = p.wait_for_exit();
    ASSERT_TRUE(status.has_value()) << "still running after its terminal went away";
    if (ignore_hangup) {
      ASSERT_TRUE(WIFEXITED(*status)) << *status;
      EXPECT_EQ(WEXITSTATUS(*status), 128 + SIGHUP);
    } else {
      ASSERT_TRUE(WIFSIGNALED(*status)) << *status;
      EXPECT_EQ(WTERMSIG(*status), SIGHUP);
    }
  }
}

// How many private mode resets (ESC [ ? Pm l) in `text` name `mode`.
std::size_t resets_of(const std::string& text, const std::string& mode) {
  std::size_t n = 0;
  for (std::size_t at = text.find("\x1b[?"); at != std::string::npos;
       at = text.find("\x1b[?", at + 1)) {
    const std::size_t end = text.find_first_not_of("0123456789;", at + 3);
    if (end == std::string::npos || text[end] != 'l') continue;
    const std::string params = ";" + text.substr(at + 3, end - at - 3) + ";";
    if (params.find(";" + mode + ";") != std::string::npos) ++n;
  }
  return n;
}

// Every mouse mode (X10, buttons, motion, UTF-8, SGR, urxvt) and focus reports are
// turned off at start, again after a stop, and on the way out.
TEST(PtyE2E, MouseAndFocusReportsOffAtStartAfterAContinueAndAtExit) {
  PtyProgram p("xterm-256color");
  const auto each_mode_off = [&p](std::size_t times) {
    for (const char* mode : {"1000", "1002", "1003", "1005", "1006", "1015", "1004"}) {
      if (resets_of(p.output(), mode) != times) return false;
    }
    return true;
  };
  ASSERT_TRUE(p.wait_for_output("Assuming That $"));
  EXPECT_TRUE(each_mode_off(1));
  ::kill(p.pid(), SIGSTOP);
  ::kill(p.pid(), SIGCONT);
  EXPECT_TRUE(p.wait_until([&] { return each_mode_off(2); }));
  ::kill(p.pid(), SIGTERM);
  ASSERT_TRUE(p.wait_for_exit().has_value());
  EXPECT_TRUE(each_mode_off(3));
}

}  // namespace
}  // namespace ira::e2e
