// Frames presented to the terminal on a real pseudo-terminal, where the console
// names the rows it wrote: a change on the last row of a 24-row terminal is seen
// as soon as it is made, and so is its going away again; lines are sent as the
// locale, the entry and the environment allow.
#include <poll.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <array>
#include <cctype>
#include <chrono>
#include <cstdint>
#include <ostream>
#include <string>

#include "platform/posix/monotonic_clock.h"
#include "platform/terminal/terminal.h"
#include "pty_driver.h"

namespace ira::platform::terminal {
namespace {

// What the pty shows, read as it comes: the text up to each marker in turn.
class PtyReader {
 public:
  explicit PtyReader(int fd) : fd_(fd) {}
  // Up to and including `marker`; empty when it has not come within 5 s.
  std::string until(const std::string& marker) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    for (;;) {
      if (const std::size_t at = seen_.find(marker); at != std::string::npos) {
        std::string part = seen_.substr(0, at + marker.size());
        seen_.erase(0, at + marker.size());
        return part;
      }
      if (std::chrono::steady_clock::now() >= end) return {};
      pollfd p{fd_, POLLIN, 0};
      if (poll(&p, 1, 50) <= 0) continue;
      char buffer[4096];
      const ssize_t n = read(fd_, buffer, sizeof buffer);
      if (n <= 0) return {};
      seen_.append(buffer, static_cast<std::size_t>(n));
    }
  }

 private:
  int fd_;
  std::string seen_;
};

void mark(const char* text) {
  [[maybe_unused]] const ssize_t n =
      write(STDOUT_FILENO, text, std::char_traits<char>::length(text));
}

// 80 x 24 shows the screen while its last row is empty; a character written
// there alone (the only row the frame names) brings up the size notice, and
// blanking it again brings the screen back.
TEST(TerminalFrames, TheLastRowIsCheckedWheneverItIsWritten) {
  const testing::PtyChild child = testing::fork_test_child_on_pty(24);
  ASSERT_GE(child.pid, 0);
  if (child.pid == 0) {
    posix::MonotonicClock clock;
    {
      Terminal terminal(open_terminal().terminal, clock);
      std::array<std::uint8_t, kCellBytes> cells{};
      for (std::size_t i = 0; i < cells.size(); i += 2) cells[i + 1] = 0x17;
      for (std::size_t i = 0; i < 5; ++i) cells[2 * i] = static_cast<std::uint8_t>("HELLO"[i]);
      terminal.present(Snapshot{cells, 0, 0, false, 0, kAllRows});
      mark("<first>");
      cells[std::size_t{2} * (24 * 80 + 40)] = 'Z';
      terminal.present(Snapshot{cells, 0, 0, false, 0, 1U << 24});
      mark("<written>");
      cells[std::size_t{2} * (24 * 80 + 40)] = ' ';
      terminal.present(Snapshot{cells, 0, 0, false, 0, 1U << 24});
      mark("<blanked>");
      terminal.next_key(std::nullopt);  // until the test is done
    }
    _exit(0);
  }
  PtyReader pty(child.master);
  const std::string first = pty.until("<first>");
  EXPECT_NE(first.find("HELLO"), std::string::npos) << first;
  EXPECT_EQ(first.find("(now 80 x 24)"), std::string::npos) << first;
  const std::string written = pty.until("<written>");
  EXPECT_NE(written.find("(now 80 x 24)"), std::string::npos) << written;
  const std::string blanked = pty.until("<blanked>");
  EXPECT_NE(blanked.find("HELLO"), std::string::npos) << blanked;
  ASSERT_EQ(write(child.master, "x", 1), 1);
  testing::drain_until_exit(child);
}

// A frame's double and single lines on a real pty, as the terminal reads the
// locale, TERM and NCURSES_NO_UTF8_ACS: rep only outside UTF-8, the line-drawing
// set only where the entry and the user allow it.
struct Setting {
  const char* name;
  const char* term;
  const char* locale;
  const char* no_utf8_acs;  // nullptr: unset
  bool rep;
  bool line_switch;
};

void PrintTo(const Setting& s, std::ostream* os) {
  *os << s.name;
}

class TerminalLines : public ::testing::TestWithParam<Setting> {};

TEST_P(TerminalLines, RepAndTheLineDrawingSetOnlyWhereAllowed) {
  const Setting setting = GetParam();
  const testing::PtyChild child = testing::fork_test_child_on_pty(25);
  ASSERT_GE(child.pid, 0);
  if (child.pid == 0) {
    ::setenv("LC_ALL", setting.locale, 1);
    ::setenv("TERM", setting.term, 1);
    ::unsetenv("NCURSES_NO_UTF8_ACS");
    if (setting.no_utf8_acs != nullptr) ::setenv("NCURSES_NO_UTF8_ACS", setting.no_utf8_acs, 1);
    posix::MonotonicClock clock;
    {
      Terminal terminal(open_terminal().terminal, clock);
      std::array<std::uint8_t, kCellBytes> cells{};
      for (std::size_t i = 0; i < cells.size(); i += 2) cells[i + 1] = 0x17;
      // A double line, and a single one between its corners.
      for (std::size_t col = 10; col < 50; ++col) {
        cells[std::size_t{2} * (std::size_t{3} * 80 + col)] = 0xCD;
        cells[std::size_t{2} * (std::size_t{5} * 80 + col)] = 0xC4;
      }
      cells[std::size_t{2} * (5 * 80 + 9)] = 0xDA;
      cells[std::size_t{2} * (5 * 80 + 50)] = 0xBF;
      terminal.present(Snapshot{cells, 0, 0, false, 0, kAllRows});
      mark("<first>");
      terminal.next_key(std::nullopt);  // until the test is done
    }
    _exit(0);
  }
  PtyReader pty(child.master);
  const std::string first = pty.until("<first>");
  ASSERT_FALSE(first.empty());
  bool rep = false;  // CSI digits b
  for (std::size_t at = first.find("\x1b["); at != std::string::npos;
       at = first.find("\x1b[", at + 1)) {
    std::size_t end = at + 2;
    while (end < first.size() && std::isdigit(static_cast<unsigned char>(first[end])) != 0) ++end;
    if (end > at + 2 && end < first.size() && first[end] == 'b') rep = true;
  }
  const bool line_switch = first.find('\x0e') != std::string::npos ||
                           first.find("\x1b(0") != std::string::npos ||
                           first.find("\x1b)0") != std::string::npos;
  EXPECT_EQ(rep, setting.rep) << first;
  EXPECT_EQ(line_switch, setting.line_switch) << first;
  ASSERT_EQ(write(child.master, "x", 1), 1);
  testing::drain_until_exit(child);
}

INSTANTIATE_TEST_SUITE_P(
    Settings, TerminalLines,
    ::testing::Values(
        Setting{"xterm_256color_in_UTF_8", "xterm-256color", "C.UTF-8", nullptr, false, true},
        Setting{"xterm_256color_outside_UTF_8", "xterm-256color", "C", nullptr, true, true},
        Setting{"linux_in_UTF_8", "linux", "C.UTF-8", nullptr, false, false},
        Setting{"linux_outside_UTF_8", "linux", "C", nullptr, false, true},
        Setting{"screen_256color_in_UTF_8", "screen-256color", "C.UTF-8", nullptr, false, false},
        Setting{"xterm_256color_NCURSES_NO_UTF8_ACS_1", "xterm-256color", "C.UTF-8", "1", false,
                false},
        Setting{"xterm_256color_NCURSES_NO_UTF8_ACS_0", "xterm-256color", "C.UTF-8", "0", false,
                true}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace ira::platform::terminal
