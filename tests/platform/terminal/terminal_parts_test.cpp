// The terminal's parts on their own: opening a terminal that cannot be used,
// and the keyboard's timing of bytes with a clock the test drives.
#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "platform/terminal/opened_terminal.h"
#include "platform/terminal/terminal_keyboard.h"
#include "pty_driver.h"

namespace ira::platform::terminal {
namespace {

// What opening finds where the terminal cannot be used: no terminal at all, or
// one whose entry is unknown. Opening returns the reason and the process goes
// on; nothing is written to the terminal.
struct RefusalCase {
  const char* name;
  bool with_terminal;
  const char* term;
  const char* problem_start;
};

void PrintTo(const RefusalCase& c, std::ostream* os) {
  *os << c.name;
}

class TerminalOpeningRefusal : public ::testing::TestWithParam<RefusalCase> {};

TEST_P(TerminalOpeningRefusal, ReturnsWhyAndWritesNothing) {
  const RefusalCase& c = GetParam();
  int answer[2];
  ASSERT_EQ(pipe(answer), 0);
  testing::PtyChild child;
  if (c.with_terminal) {
    child = testing::fork_test_child_on_pty();
  } else {
    child.pid = fork();
  }
  ASSERT_GE(child.pid, 0);
  if (child.pid == 0) {
    close(answer[0]);
    if (!c.with_terminal) {
      setsid();  // no controlling terminal, so no /dev/tty either
      const int null = open("/dev/null", O_RDWR);
      dup2(null, STDIN_FILENO);
      dup2(null, STDOUT_FILENO);
    }
    setenv("TERM", c.term, 1);
    const TerminalOpening opening = open_terminal();
    const std::string said = opening.terminal ? std::string("(opened)") : opening.problem;
    [[maybe_unused]] const ssize_t n = write(answer[1], said.data(), said.size());
    _exit(0);  // reached: opening did not end the process
  }
  close(answer[1]);
  std::string written;
  int status = 0;
  if (c.with_terminal) {
    status = testing::drain_until_exit(child, &written);
  } else {
    waitpid(child.pid, &status, 0);
  }
  std::string said;
  char buffer[512];
  for (ssize_t n; (n = read(answer[0], buffer, sizeof buffer)) > 0;) said.append(buffer, n);
  close(answer[0]);
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0);
  EXPECT_TRUE(said.starts_with(c.problem_start)) << said;
  EXPECT_EQ(said.find('\n'), std::string::npos) << said;
  EXPECT_EQ(written, "");
}

INSTANTIATE_TEST_SUITE_P(
    Terminals, TerminalOpeningRefusal,
    ::testing::Values(RefusalCase{"NoTerminal", false, "xterm", "ira60: needs a terminal: "},
                      RefusalCase{"UnknownEntry", true, "no-such-terminal-here",
                                  "ira60: cannot use this terminal: "}),
    [](const auto& info) { return std::string(info.param.name); });

// The keyboard times each byte by its own clock when it reads it: an Escape and
// a letter read 99 ms apart are Alt and the letter, 100 ms apart two keys; a
// lone Escape settles only once the clock has moved on by the timeout.
TEST(TerminalKeyboard, TimesEachReadByItsClock) {
  struct Case {
    const char* name;
    std::int64_t gap_ms;  // between reading the Escape and reading the letter
    std::vector<int> keys;
  };
  const std::vector<Case> cases = {
      {"read 99 ms apart: Alt+X", 99, {256 + 0x2D}},
      {"read 100 ms apart: Escape, then x", 100, {27, 'x'}},
  };
  for (const Case& c : cases) {
    int fds[2];
    ASSERT_EQ(pipe(fds), 0);
    std::int64_t now = 5000;
    TerminalKeyboard keyboard(fds[0], KeyDecoder({}, true, 100), [&now] { return now; });
    ASSERT_EQ(write(fds[1], "\x1b", 1), 1);
    EXPECT_EQ(keyboard.read(false), TerminalKeyboard::Read::kBytes) << c.name;
    now += c.gap_ms;
    ASSERT_EQ(write(fds[1], "x", 1), 1);
    EXPECT_EQ(keyboard.read(false), TerminalKeyboard::Read::kBytes) << c.name;
    keyboard.expire();
    std::vector<int> keys;
    while (const auto key = keyboard.pop_key()) keys.push_back(*key);
    EXPECT_EQ(keys, c.keys) << c.name;
    close(fds[0]);
    close(fds[1]);
  }

  int fds[2];
  ASSERT_EQ(pipe(fds), 0);
  std::int64_t now = 5000;
  TerminalKeyboard keyboard(fds[0], KeyDecoder({}, true, 100), [&now] { return now; });
  ASSERT_EQ(write(fds[1], "\x1b", 1), 1);
  keyboard.read(false);
  now += 99;
  keyboard.expire();
  EXPECT_EQ(keyboard.pop_key(), std::nullopt) << "a lone Escape before its time";
  now += 1;
  keyboard.expire();
  EXPECT_EQ(keyboard.pop_key(), std::optional<int>(27)) << "a lone Escape once its time is up";
  close(fds[0]);
  close(fds[1]);
}

// Ctrl+C where it ends the program is reported before anything of its read is
// decoded; elsewhere it is a key. A closed terminal is reported as gone.
TEST(TerminalKeyboard, CtrlCAndAGoneTerminalAreReported) {
  int fds[2];
  ASSERT_EQ(pipe(fds), 0);
  TerminalKeyboard keyboard(fds[0], KeyDecoder(), [] { return std::int64_t{0}; });
  ASSERT_EQ(write(fds[1], "a\x03", 2), 2);
  EXPECT_EQ(keyboard.read(true), TerminalKeyboard::Read::kCtrlC);
  EXPECT_EQ(keyboard.pop_key(), std::nullopt) << "nothing of that read is decoded";
  ASSERT_EQ(write(fds[1], "\x03", 1), 1);
  EXPECT_EQ(keyboard.read(false), TerminalKeyboard::Read::kBytes);
  EXPECT_EQ(keyboard.pop_key(), std::optional<int>(3));
  close(fds[1]);
  EXPECT_EQ(keyboard.read(false), TerminalKeyboard::Read::kGone);
  close(fds[0]);
}

}  // namespace
}  // namespace ira::platform::terminal
