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
// handlers are installed, as nohup does. `hold` puts standard error on the
// terminal and holds it while the terminal is taken.
template <typename WayOut>
Outcome run_child(WayOut way_out, bool ignore_hangup = false,
                  const std::string& restore_bytes = kRestoreBytes, bool hold = false) {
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
    dup2(hold ? slave : devnull, STDERR_FILENO);
    close(master);
    if (ignore_hangup) signal(SIGHUP, SIG_IGN);
    arm_restore(RestorePlan{slave, slave, original, restore_bytes,
                            hold ? hold_stderr(slave) : HeldStderr{}});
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

enum class HeldWayOut { kSigterm, kSegfault, kUncaughtException, kExit, kStopAndContinue };

struct HeldCase {
  const char* name;
  HeldWayOut way_out;
};

void PrintTo(const HeldCase& c, std::ostream* os) {
  *os << c.name;
}

class HeldStderrWayOut : public ::testing::TestWithParam<HeldCase> {};

// What reaches standard error while the terminal is taken shows only after the
// terminal is given back, on each way out; a stop gives it out at the stop, and
// what comes after the continue waits for the end.
TEST_P(HeldStderrWayOut, ArrivesAfterTheTerminalIsGivenBack) {
  const HeldWayOut way_out = GetParam().way_out;
  const Outcome o = run_child(
      [way_out] {
        const char noise[] = "library noise";
        [[maybe_unused]] ssize_t n = write(STDERR_FILENO, noise, sizeof noise - 1);
        switch (way_out) {
          case HeldWayOut::kSigterm:
            raise(SIGTERM);
            break;
          case HeldWayOut::kSegfault:
            raise(SIGSEGV);
            break;
          case HeldWayOut::kUncaughtException:
            call_without_catching(throw_runtime_error);
            break;
          case HeldWayOut::kExit:
            std::exit(0);
          case HeldWayOut::kStopAndContinue:
            restore_terminal();  // as at a stop
            rearm_restore();     // and the continue
            n = write(STDERR_FILENO, "later", 5);
            std::exit(0);
        }
      },
      false, kRestoreBytes, /*hold=*/true);
  std::string expected = std::string(kRestoreBytes) + "library noise";
  if (way_out == HeldWayOut::kStopAndContinue) expected += kRestoreBytes + std::string("later");
  // An uncaught exception's own report follows, on the real standard error.
  EXPECT_EQ(o.written.substr(0, expected.size()), expected);
  if (way_out != HeldWayOut::kUncaughtException) {
    EXPECT_EQ(o.written, expected);
  }
  EXPECT_TRUE(o.canonical);
}

INSTANTIATE_TEST_SUITE_P(
    WaysOut, HeldStderrWayOut,
    ::testing::Values(HeldCase{"Sigterm", HeldWayOut::kSigterm},
                      HeldCase{"Segfault", HeldWayOut::kSegfault},
                      HeldCase{"UncaughtException", HeldWayOut::kUncaughtException},
                      HeldCase{"Exit", HeldWayOut::kExit},
                      HeldCase{"StopAndContinue", HeldWayOut::kStopAndContinue}),
    [](const auto& info) { return std::string(info.param.name); });

// Standard error that is not the terminal (a file, a pipe) is left where it goes.
TEST(HeldStderr, NothingIsHeldWhenStderrIsNotTheTerminal) {
  int master = -1;
  int slave = -1;
  ASSERT_EQ(openpty(&master, &slave, nullptr, nullptr, nullptr), 0);
  int pipe_fds[2];
  ASSERT_EQ(pipe(pipe_fds), 0);
  const int saved = dup(STDERR_FILENO);
  dup2(pipe_fds[1], STDERR_FILENO);
  HeldStderr hold = hold_stderr(slave);
  dup2(saved, STDERR_FILENO);
  close(saved);
  EXPECT_EQ(hold.held_fd, -1);
  close_stderr_hold(hold);
  for (int fd : {master, slave, pipe_fds[0], pipe_fds[1]}) close(fd);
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
