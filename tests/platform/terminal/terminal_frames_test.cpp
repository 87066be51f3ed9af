// Frames presented to the terminal on a real pseudo-terminal, where the console
// names the rows it wrote: a change on the last row of a 24-row terminal is seen
// as soon as it is made, and so is its going away again.
#include <poll.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <array>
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
      Terminal terminal(clock);
      std::array<std::uint8_t, kCellBytes> cells{};
      for (std::size_t i = 0; i < cells.size(); i += 2) cells[i + 1] = 0x17;
      for (std::size_t i = 0; i < 5; ++i) cells[2 * i] = static_cast<std::uint8_t>("HELLO"[i]);
      terminal.present(Frame{cells, 0, 0, false, 0, kAllRows});
      mark("<first>");
      cells[2 * (24 * 80 + 40)] = 'Z';
      terminal.present(Frame{cells, 0, 0, false, 0, 1U << 24});
      mark("<written>");
      cells[2 * (24 * 80 + 40)] = ' ';
      terminal.present(Frame{cells, 0, 0, false, 0, 1U << 24});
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

// A run of double lines on a real pty: tmux (TMUX set) and GNU screen (STY set)
// repeat only one-byte glyphs, so there each line is written out; elsewhere the
// first is repeated with rep.
struct Multiplexer {
  const char* name;
  const char* variable;  // set in the terminal's environment; none outside one
};

void PrintTo(const Multiplexer& m, std::ostream* os) {
  *os << m.name;
}

class TerminalRep : public ::testing::TestWithParam<Multiplexer> {};

TEST_P(TerminalRep, RepFollowsADoubleLineOnlyOutsideAMultiplexer) {
  const Multiplexer inside = GetParam();
  const testing::PtyChild child = testing::fork_test_child_on_pty(25);
  ASSERT_GE(child.pid, 0);
  if (child.pid == 0) {
    ::setenv("LC_ALL", "C.UTF-8", 1);
    ::unsetenv("TMUX");
    ::unsetenv("STY");
    if (inside.variable != nullptr) ::setenv(inside.variable, "1", 1);
    posix::MonotonicClock clock;
    {
      Terminal terminal(clock);
      std::array<std::uint8_t, kCellBytes> cells{};
      for (std::size_t i = 0; i < cells.size(); i += 2) cells[i + 1] = 0x17;
      for (std::size_t col = 10; col < 50; ++col) cells[2 * (3 * 80 + col)] = 0xCD;
      terminal.present(Frame{cells, 0, 0, false, 0, kAllRows});
      mark("<first>");
      terminal.next_key(std::nullopt);  // until the test is done
    }
    _exit(0);
  }
  PtyReader pty(child.master);
  const std::string first = pty.until("<first>");
  std::size_t lines = 0;
  for (std::size_t at = first.find("\u2550"); at != std::string::npos;
       at = first.find("\u2550", at + 1)) {
    ++lines;
  }
  EXPECT_EQ(lines, inside.variable == nullptr ? 1u : 40u) << first;
  EXPECT_EQ(first.find("\u2550\x1b[39b") != std::string::npos, inside.variable == nullptr) << first;
  ASSERT_EQ(write(child.master, "x", 1), 1);
  testing::drain_until_exit(child);
}

INSTANTIATE_TEST_SUITE_P(Places, TerminalRep,
                         ::testing::Values(Multiplexer{"outside_a_multiplexer", nullptr},
                                           Multiplexer{"inside_tmux", "TMUX"},
                                           Multiplexer{"inside_GNU_screen", "STY"}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace ira::platform::terminal
