#include "platform/terminal/resize_watch.h"

#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <cerrno>

namespace ira::platform::terminal {
namespace {

// The handler can reach only process-wide data.
volatile sig_atomic_t g_write_fd = -1;
// Set by the handler, so that checking for a resize costs no system call.
volatile sig_atomic_t g_pending = 0;
int g_read_fd = -1;
struct sigaction g_previous_action {};

void on_resize(int) {
  const int saved_errno = errno;
  g_pending = 1;
  const char byte = 1;
  // A full pipe already says "resized"; the byte may be dropped.
  [[maybe_unused]] const ssize_t n = ::write(g_write_fd, &byte, 1);
  errno = saved_errno;
}

}  // namespace

int watch_resize() {
  if (g_read_fd >= 0) return g_read_fd;
  int fds[2];
  if (pipe2(fds, O_NONBLOCK | O_CLOEXEC) != 0) return -1;
  g_read_fd = fds[0];
  g_write_fd = fds[1];
  struct sigaction action {};
  action.sa_handler = on_resize;
  sigemptyset(&action.sa_mask);
  action.sa_flags = SA_RESTART;
  sigaction(SIGWINCH, &action, &g_previous_action);
  return g_read_fd;
}

bool take_resize() {
  if (g_read_fd < 0 || g_pending == 0) return false;
  g_pending = 0;
  // Drain the pipe so that the keyboard's poll stops waking for this resize.
  char buffer[64];
  while (::read(g_read_fd, buffer, sizeof buffer) > 0 || errno == EINTR) {
  }
  return true;
}

void unwatch_resize() {
  if (g_read_fd < 0) return;
  sigaction(SIGWINCH, &g_previous_action, nullptr);
  const int write_fd = g_write_fd;
  g_write_fd = -1;
  ::close(write_fd);
  ::close(g_read_fd);
  g_read_fd = -1;
}

}  // namespace ira::platform::terminal
