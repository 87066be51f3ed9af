// Taking the terminal and giving it back, on a real pseudo-terminal.
#include <fcntl.h>
#include <pty.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <array>
#include <chrono>
#include <cstdlib>

#include "platform/posix/monotonic_clock.h"
#include "platform/terminal/terminal.h"

namespace ira::platform::terminal {
namespace {

void users_handler(int) {}

// Every disposition the terminal (or ncurses under it) changes comes back as the
// user had it: a handler of the user's own, an ignored signal, the default.
TEST(TerminalLifetime, EverySignalDispositionComesBack) {
  int master = -1, slave = -1;
  winsize size{};
  size.ws_row = 25;
  size.ws_col = 80;
  ASSERT_EQ(openpty(&master, &slave, nullptr, nullptr, &size), 0);
  const pid_t pid = fork();
  if (pid == 0) {
    close(master);
    dup2(slave, STDIN_FILENO);
    dup2(slave, STDOUT_FILENO);
    const int devnull = open("/dev/null", O_WRONLY);
    dup2(devnull, STDERR_FILENO);
    setenv("TERM", "xterm-256color", 1);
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
  close(slave);
  std::thread drain([master] {
    char buffer[4096];
    while (read(master, buffer, sizeof buffer) > 0) {
    }
  });
  int status = 0;
  waitpid(pid, &status, 0);
  drain.join();
  close(master);
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0) << "signal " << WEXITSTATUS(status) << " was left changed";
}

}  // namespace
}  // namespace ira::platform::terminal
