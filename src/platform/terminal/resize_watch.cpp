#include "platform/terminal/resize_watch.h"

#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <cerrno>

#include "platform/terminal/signal_owner.h"

namespace ira::platform::terminal {
namespace {

// The handlers can reach only process-wide data.
volatile sig_atomic_t g_write_fd = -1;
// Set by the handlers, so that checking costs no system call.
volatile sig_atomic_t g_resized = 0;
volatile sig_atomic_t g_continued = 0;
int g_read_fd = -1;

void wake() {
  const int saved_errno = errno;
  const char byte = 1;
  // A full pipe wakes the wait already; the byte may be dropped.
  [[maybe_unused]] const ssize_t n = ::write(g_write_fd, &byte, 1);
  errno = saved_errno;
}

void on_resize(int) {
  g_resized = 1;
  wake();
}

void on_continue(int) {
  note_continued();
}

}  // namespace

int watch_resize() {
  if (g_read_fd >= 0) return g_read_fd;
  int fds[2];
  if (pipe2(fds, O_NONBLOCK | O_CLOEXEC) != 0) return -1;
  g_read_fd = fds[0];
  g_write_fd = fds[1];
  take_signal(SIGWINCH, on_resize, SA_RESTART);
  take_signal(SIGCONT, on_continue, SA_RESTART);
  return g_read_fd;
}

bool take_resize() {
  if (g_resized == 0) return false;
  g_resized = 0;
  return true;
}

bool take_continued() {
  if (g_continued == 0) return false;
  g_continued = 0;
  return true;
}

void drain_watch() {
  if (g_read_fd < 0) return;
  char buffer[64];
  for (;;) {
    const ssize_t n = ::read(g_read_fd, buffer, sizeof buffer);
    if (n > 0) continue;
    if (n < 0 && errno == EINTR) continue;
    return;  // empty (EAGAIN), or nothing more to read
  }
}

void note_continued() noexcept {
  g_continued = 1;
  if (g_write_fd >= 0) wake();
}

void unwatch_resize() {
  if (g_read_fd < 0) return;
  give_back_signal(SIGWINCH);
  give_back_signal(SIGCONT);
  const int write_fd = g_write_fd;
  g_write_fd = -1;
  ::close(write_fd);
  ::close(g_read_fd);
  g_read_fd = -1;
  g_resized = 0;
  g_continued = 0;
}

}  // namespace ira::platform::terminal
