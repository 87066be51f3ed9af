// Ending the process by a signal: the parent's wait sees the signal, or the
// exit status 128 + N where the user's ignoring it stands.
#include "platform/signal_end.h"

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace ira::platform {
namespace {

TEST(SignalEnd, EndsByTheSignalOrWithItsStatus) {
  struct Case {
    const char* name;
    int signal;
    bool ignored;  // SIG_IGN before the end
    bool blocked;  // blocked before the end, as inside its own handler
    WhenIgnored when_ignored;
    int killed_by;  // 0: exits
    int status;     // when it exits
  };
  const std::vector<Case> cases = {
      {"SIGPIPE by default", SIGPIPE, false, false, WhenIgnored::kEndByItAnyway, SIGPIPE, 0},
      {"SIGPIPE ignored, ended by it anyway", SIGPIPE, true, false, WhenIgnored::kEndByItAnyway,
       SIGPIPE, 0},
      {"SIGINT ignored, the ignoring stands", SIGINT, true, false, WhenIgnored::kExitWithItsStatus,
       0, 128 + SIGINT},
      {"SIGHUP not ignored, ends by it", SIGHUP, false, false, WhenIgnored::kExitWithItsStatus,
       SIGHUP, 0},
      {"SIGTERM blocked, as in its handler", SIGTERM, false, true, WhenIgnored::kEndByItAnyway,
       SIGTERM, 0},
  };
  for (const Case& c : cases) {
    const pid_t pid = fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
      if (c.ignored) signal(c.signal, SIG_IGN);
      if (c.blocked) {
        sigset_t set;
        sigemptyset(&set);
        sigaddset(&set, c.signal);
        sigprocmask(SIG_BLOCK, &set, nullptr);
      }
      end_by_signal(c.signal, c.when_ignored);
    }
    int status = 0;
    ASSERT_EQ(waitpid(pid, &status, 0), pid) << c.name;
    if (c.killed_by != 0) {
      EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == c.killed_by) << c.name;
    } else {
      EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == c.status) << c.name;
    }
  }
}

}  // namespace
}  // namespace ira::platform
