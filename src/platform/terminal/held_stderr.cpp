#include "platform/terminal/held_stderr.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>

namespace ira::platform::terminal {
namespace {

// True when descriptor a is the terminal at b: the same device, or, where b was
// opened as /dev/tty (whose device number is its own), the same session's terminal.
bool same_terminal(int a, int b) {
  struct stat sa {};
  struct stat sb {};
  if (::isatty(a) != 1 || ::fstat(a, &sa) != 0 || ::fstat(b, &sb) != 0) return false;
  if (sa.st_rdev == sb.st_rdev) return true;
  const pid_t session = ::tcgetsid(b);
  return session != -1 && ::tcgetsid(a) == session;
}

void write_all(int fd, const char* data, std::size_t length) {
  while (length > 0) {
    const ssize_t n = ::write(fd, data, length);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return;
    data += n;
    length -= static_cast<std::size_t>(n);
  }
}

}  // namespace

HeldStderr hold_stderr(int terminal_fd) {
  HeldStderr hold;
  if (!same_terminal(STDERR_FILENO, terminal_fd)) return hold;
  // A file rather than a pipe: a writer never blocks on it, however much it writes
  // before the terminal is given back.
  const int file = ::memfd_create("ira60-stderr", MFD_CLOEXEC);
  if (file < 0) return hold;
  const int real = ::fcntl(STDERR_FILENO, F_DUPFD_CLOEXEC, 3);
  if (real < 0 || ::dup2(file, STDERR_FILENO) < 0) {
    ::close(file);
    if (real >= 0) ::close(real);
    return hold;
  }
  hold.held_fd = file;
  hold.real_fd = real;
  return hold;
}

void release_stderr(const HeldStderr& hold) noexcept {
  if (hold.held_fd < 0) return;
  const int saved_errno = errno;
  ::dup2(hold.real_fd, STDERR_FILENO);
  // Descriptor 2 shared the file's offset: read it from the start.
  if (::lseek(hold.held_fd, 0, SEEK_SET) == 0) {
    char buffer[4096];
    for (;;) {
      const ssize_t n = ::read(hold.held_fd, buffer, sizeof buffer);
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0) break;
      write_all(STDERR_FILENO, buffer, static_cast<std::size_t>(n));
    }
  }
  // Written once: a later release (after a stop and a continue) starts afresh.
  if (::ftruncate(hold.held_fd, 0) == 0) ::lseek(hold.held_fd, 0, SEEK_SET);
  errno = saved_errno;
}

void rehold_stderr(const HeldStderr& hold) noexcept {
  if (hold.held_fd < 0) return;
  const int saved_errno = errno;
  ::dup2(hold.held_fd, STDERR_FILENO);
  errno = saved_errno;
}

void close_stderr_hold(HeldStderr& hold) {
  if (hold.held_fd >= 0) ::close(hold.held_fd);
  if (hold.real_fd >= 0) ::close(hold.real_fd);
  hold = HeldStderr{};
}

}  // namespace ira::platform::terminal
