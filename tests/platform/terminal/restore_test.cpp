#include "platform/terminal/restore.h"

#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <stdexcept>
#include <string>

#include "platform/terminal/resize_watch.h"

namespace ira::platform::terminal {
namespace {

constexpr const char* kRestoreBytes = "<given back>";

// How a child process, holding a pseudo-terminal in raw mode, ended.
struct Outcome {
  int status = 0;
  std::string written;     // what reached the terminal
  bool canonical = false;  // the terminal's line mode after the child ended
  bool echo = false;
};

void throw_runtime_error() {
  throw std::runtime_error("nobody catches this");
}
void call_without_catching(void (*f)()) noexcept {
  f();
}

// Runs `way_out` in a child that took a real pseudo-terminal the way the
// terminal display does (raw mode, handlers installed), and reports what the
// terminal saw and how the child ended. `ignore_hangup` ignores SIGHUP before the
// handlers are installed, as nohup does.
template <typename WayOut>
Outcome run_child(WayOut way_out, bool ignore_hangup = false,
                  const std::string& restore_bytes = kRestoreBytes) {
  int master = -1;
  int slave = -1;
  Outcome outcome;
  if (openpty(&master, &slave, nullptr, nullptr, nullptr) != 0) {
    ADD_FAILURE() << "openpty failed";
    return outcome;
  }
  termios original{};
  tcgetattr(slave, &original);
  const pid_t pid = fork();
  if (pid == 0) {
    const rlimit no_core{0, 0};
    setrlimit(RLIMIT_CORE, &no_core);
    const int devnull = open("/dev/null", O_WRONLY);
    dup2(devnull, STDERR_FILENO);
    close(master);
    if (ignore_hangup) signal(SIGHUP, SIG_IGN);
    arm_restore(RestorePlan{slave, slave, original, restore_bytes});
    install_exit_handlers();
    termios raw = original;
    cfmakeraw(&raw);
    tcsetattr(slave, TCSANOW, &raw);
    way_out();
    _exit(0);
  }
  waitpid(pid, &outcome.status, 0);
  fcntl(master, F_SETFL, O_NONBLOCK);
  char buffer[4096];
  for (ssize_t n; (n = read(master, buffer, sizeof buffer)) > 0;) outcome.written.append(buffer, n);
  termios after{};
  tcgetattr(slave, &after);
  outcome.canonical = (after.c_lflag & ICANON) != 0;
  outcome.echo = (after.c_lflag & ECHO) != 0;
  close(master);
  close(slave);
  return outcome;
}

void expect_given_back(const Outcome& o, const char* what) {
  EXPECT_EQ(o.written, kRestoreBytes) << what;
  EXPECT_TRUE(o.canonical) << what;
  EXPECT_TRUE(o.echo) << what;
}

TEST(Restore, EachSignalGivesTheTerminalBackAndEndsWithThatSignal) {
  for (int signal_number : {SIGTERM, SIGHUP, SIGQUIT, SIGINT, SIGPIPE, SIGSEGV, SIGABRT, SIGBUS,
                            SIGFPE, SIGILL, SIGALRM, SIGUSR1}) {
    const Outcome o = run_child([signal_number] { raise(signal_number); });
    const std::string what = "signal " + std::to_string(signal_number);
    expect_given_back(o, what.c_str());
    ASSERT_TRUE(WIFSIGNALED(o.status)) << what;
    EXPECT_EQ(WTERMSIG(o.status), signal_number) << what;
  }
}

TEST(Restore, AnIgnoredSignalStaysIgnored) {
  const Outcome o = run_child(
      [] {
        raise(SIGHUP);  // ignored, as under nohup
        std::exit(0);
      },
      /*ignore_hangup=*/true);
  expect_given_back(o, "exit after an ignored SIGHUP");
  ASSERT_TRUE(WIFEXITED(o.status));
  EXPECT_EQ(WEXITSTATUS(o.status), 0);
}

TEST(Restore, UncaughtExceptionGivesTheTerminalBackOnceThenAborts) {
  const Outcome o = run_child([] { call_without_catching(throw_runtime_error); });
  expect_given_back(o, "uncaught exception");
  ASSERT_TRUE(WIFSIGNALED(o.status));
  EXPECT_EQ(WTERMSIG(o.status), SIGABRT);
}

TEST(Restore, ExitGivesTheTerminalBack) {
  const Outcome o = run_child([] { std::exit(3); });
  expect_given_back(o, "exit");
  ASSERT_TRUE(WIFEXITED(o.status));
  EXPECT_EQ(WEXITSTATUS(o.status), 3);
}

TEST(Restore, APlanOfAnyLengthIsWrittenWhole) {
  std::string long_plan;
  for (int i = 0; i < 300; ++i) long_plan += "<" + std::to_string(i) + ">";
  ASSERT_GT(long_plan.size(), 1000u);
  const Outcome o = run_child([] { raise(SIGTERM); }, false, long_plan);
  EXPECT_EQ(o.written, long_plan);
  EXPECT_TRUE(o.canonical);
}

TEST(Restore, RestoringTwiceWritesOnce) {
  const Outcome o = run_child([] {
    restore_terminal();
    restore_terminal();
    raise(SIGTERM);
  });
  expect_given_back(o, "restored twice, then SIGTERM");
}

TEST(Restore, DisarmedAfterAnOrderlyShutdownHandlersLeaveTheTerminalAlone) {
  const Outcome o = run_child([] {
    disarm_restore();
    raise(SIGTERM);
  });
  EXPECT_EQ(o.written, "");
  EXPECT_FALSE(o.canonical);  // nobody restored it: the handler really stayed out
  ASSERT_TRUE(WIFSIGNALED(o.status));
  EXPECT_EQ(WTERMSIG(o.status), SIGTERM);
}

TEST(ResizeWatch, EachResizeIsSeenOnce) {
  const int fd = watch_resize();
  ASSERT_GE(fd, 0);
  EXPECT_FALSE(take_resize());
  raise(SIGWINCH);
  raise(SIGWINCH);
  EXPECT_TRUE(take_resize());
  EXPECT_FALSE(take_resize());
  unwatch_resize();
  raise(SIGWINCH);  // back to the default, which ignores it
  EXPECT_FALSE(take_resize());
}

TEST(ResizeWatch, AContinueIsSeenOnceAndDrainingEmptiesThePipe) {
  const int fd = watch_resize();
  ASSERT_GE(fd, 0);
  raise(SIGCONT);
  raise(SIGWINCH);
  pollfd readable{fd, POLLIN, 0};
  ASSERT_EQ(poll(&readable, 1, 0), 1);
  EXPECT_TRUE(take_continued());
  EXPECT_FALSE(take_continued());
  EXPECT_TRUE(take_resize());
  drain_watch();
  EXPECT_EQ(poll(&readable, 1, 0), 0);  // a wait no longer wakes for what was taken
  unwatch_resize();
}

}  // namespace
}  // namespace ira::platform::terminal
