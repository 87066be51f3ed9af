// The terminal as the clock of animation pauses, on a real pseudo-terminal.
#include <poll.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <string>
#include <thread>

#include "platform/posix/monotonic_clock.h"
#include "platform/terminal/terminal.h"
#include "pty_driver.h"

namespace ira::platform::terminal {
namespace {

// Reads from the pty until `marker` has come or a second has passed.
bool read_until(int fd, const std::string& marker) {
  std::string seen;
  const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(5);
  while (std::chrono::steady_clock::now() < end) {
    pollfd p{fd, POLLIN, 0};
    if (poll(&p, 1, 50) <= 0) continue;
    char buffer[4096];
    const ssize_t n = read(fd, buffer, sizeof buffer);
    if (n <= 0) return false;
    seen.append(buffer, static_cast<std::size_t>(n));
    if (seen.find(marker) != std::string::npos) return true;
  }
  return false;
}

// An Escape and a letter typed 150 ms apart during one pause of 600 ms stay two
// keys: the pause reads each byte as it arrives. Had it slept, both would be read
// together afterwards and taken for Alt and the letter. The escape timeout is
// 25 ms here, so that each timing is 3x or more from the next: the gap is 6x the
// timeout, the pause 4x the gap.
TEST(TerminalIdle, KeysTypedDuringAPauseKeepTheirTiming) {
  const testing::PtyChild child = testing::fork_test_child_on_pty();
  ASSERT_GE(child.pid, 0);
  const int master = child.master;
  if (child.pid == 0) {
    posix::MonotonicClock clock;
    int status = 10;
    setenv("ESCDELAY", "25", 1);
    {
      Terminal terminal(open_terminal().terminal, clock);
      const char ready[] = "<pausing>";
      [[maybe_unused]] const ssize_t n = write(STDOUT_FILENO, ready, sizeof ready - 1);
      terminal.idle(std::chrono::milliseconds(600));
      const auto first = terminal.next_key(clock.now_cs());
      const auto second = terminal.next_key(clock.now_cs() + 50);
      if (first == 27 && second == 'x')
        status = 0;
      else if (first && *first == 256 + 0x2D)
        status = 1;  // Alt+X: the timing was lost
    }
    _exit(status);
  }
  ASSERT_TRUE(read_until(master, "<pausing>"));
  ASSERT_EQ(write(master, "\x1b", 1), 1);
  std::this_thread::sleep_for(std::chrono::milliseconds(150));
  ASSERT_EQ(write(master, "x", 1), 1);
  const int status = testing::drain_until_exit(child);
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0) << "1: the Escape and the letter were read as one Alt key";
}

// Waiting half a second for a key that does not come wakes the process about
// once: the wait sleeps to its deadline. Counted as the voluntary context
// switches of the waiting thread, each one a sleep it woke from; a wait that
// slept a fraction of the time left each round would wake dozens of times.
TEST(TerminalIdle, ATimedKeyWaitWakesAboutOnce) {
  const testing::PtyChild child = testing::fork_test_child_on_pty();
  ASSERT_GE(child.pid, 0);
  if (child.pid == 0) {
    posix::MonotonicClock clock;
    long wakes = 0;
    {
      Terminal terminal(open_terminal().terminal, clock);
      rusage before{};
      getrusage(RUSAGE_THREAD, &before);
      const auto key = terminal.next_key(clock.now_cs() + 50);
      rusage after{};
      getrusage(RUSAGE_THREAD, &after);
      wakes = key ? 255 : after.ru_nvcsw - before.ru_nvcsw;
    }
    _exit(static_cast<int>(std::min(wakes, 254L)));
  }
  const int status = testing::drain_until_exit(child);
  ASSERT_TRUE(WIFEXITED(status));
  ASSERT_NE(WEXITSTATUS(status), 255) << "a key came although none was typed";
  EXPECT_LE(WEXITSTATUS(status), 3) << "wake-ups during one wait of half a second";
}

}  // namespace
}  // namespace ira::platform::terminal
