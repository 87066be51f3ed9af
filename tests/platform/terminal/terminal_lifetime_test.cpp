// Taking the terminal and giving it back, on a real pseudo-terminal.
#include <fcntl.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <array>
#include <chrono>
#include <cstdlib>
#include <string>

#include "platform/posix/monotonic_clock.h"
#include "platform/terminal/held_stderr.h"
#include "platform/terminal/terminal.h"
#include "pty_driver.h"

namespace ira::platform::terminal {
namespace {

void users_handler(int) {}

// Every disposition the terminal (or ncurses under it) changes comes back as the
// user had it: a handler of the user's own, an ignored signal, the default.
TEST(TerminalLifetime, EverySignalDispositionComesBack) {
  const testing::PtyChild child = testing::fork_test_child_on_pty();
  ASSERT_GE(child.pid, 0);
  if (child.pid == 0) {
    constexpr std::array kSignals = {SIGINT,  SIGTERM, SIGTSTP, SIGWINCH, SIGCONT,
                                     SIGPIPE, SIGHUP,  SIGQUIT, SIGUSR1};
    signal(SIGINT, users_handler);
    signal(SIGWINCH, users_handler);
    signal(SIGHUP, SIG_IGN);
    signal(SIGPIPE, SIG_IGN);
    std::array<void (*)(int), kSignals.size()> before{};
    for (std::size_t i = 0; i < kSignals.size(); ++i) {
      struct sigaction a {};
      sigaction(kSignals[i], nullptr, &a);
      before[i] = a.sa_handler;
    }
    {
      posix::MonotonicClock clock;
      Terminal terminal(open_terminal().terminal, clock);
    }
    int changed = 0;
    for (std::size_t i = 0; i < kSignals.size(); ++i) {
      struct sigaction a {};
      sigaction(kSignals[i], nullptr, &a);
      if (a.sa_handler != before[i]) changed = kSignals[i];
    }
    _exit(changed);  // the first signal whose disposition did not come back, or 0
  }
  const int status = testing::drain_until_exit(child);
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0) << "signal " << WEXITSTATUS(status) << " was left changed";
}

// What a library writes to standard error (the terminal) while the screen is
// shown reaches the terminal only after the screen is given back.
TEST(TerminalLifetime, StderrIsHeldWhileTheScreenIsShown) {
  const testing::PtyChild child = testing::fork_test_child_on_pty();
  ASSERT_GE(child.pid, 0);
  if (child.pid == 0) {
    dup2(STDOUT_FILENO, STDERR_FILENO);
    {
      posix::MonotonicClock clock;
      Terminal terminal(open_terminal().terminal, clock);
      [[maybe_unused]] const ssize_t n = write(STDERR_FILENO, "library noise", 13);
    }
    _exit(0);
  }
  std::string written;
  const int status = testing::drain_until_exit(child, &written);
  ASSERT_TRUE(WIFEXITED(status));
  const std::size_t noise = written.find("library noise");
  const std::size_t normal_screen = written.rfind("\x1b[?1049l");  // rmcup of xterm-256color
  ASSERT_NE(noise, std::string::npos);
  ASSERT_NE(normal_screen, std::string::npos);
  EXPECT_GT(noise, normal_screen);
}

// With standard input or output redirected the terminal is /dev/tty, whose own
// device number differs from the terminal's: standard error on the terminal is
// still recognised and held.
TEST(TerminalLifetime, StderrIsHeldWhenTheTerminalIsOpenedAsDevTty) {
  const testing::PtyChild child = testing::fork_test_child_on_pty();
  ASSERT_GE(child.pid, 0);
  if (child.pid == 0) {
    setsid();
    ioctl(STDIN_FILENO, TIOCSCTTY, 0);  // the pty becomes the controlling terminal
    const int tty = open("/dev/tty", O_RDWR);
    dup2(STDOUT_FILENO, STDERR_FILENO);
    HeldStderr hold = hold_stderr(tty);
    _exit(tty >= 0 && hold.held_fd >= 0 ? 0 : 1);
  }
  const int status = testing::drain_until_exit(child);
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0) << "standard error was not held";
}

}  // namespace
}  // namespace ira::platform::terminal
