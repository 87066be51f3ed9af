// Taking the terminal and giving it back, on a real pseudo-terminal.
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <array>
#include <chrono>
#include <cstdlib>

#include "platform/posix/monotonic_clock.h"
#include "platform/terminal/terminal.h"
#include "pty_child.h"

namespace ira::platform::terminal {
namespace {

void users_handler(int) {}

// Every disposition the terminal (or ncurses under it) changes comes back as the
// user had it: a handler of the user's own, an ignored signal, the default.
TEST(TerminalLifetime, EverySignalDispositionComesBack) {
  const testing::PtyChild child = testing::fork_on_pty();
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
      Terminal terminal(clock);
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

}  // namespace
}  // namespace ira::platform::terminal
