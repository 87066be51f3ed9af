/*
 * Sends a byte string through repeated write() calls, since one call may take only part of it.
 */
#include "platform/terminal/fd_output.h"

#include <unistd.h>

#include <cerrno>
#include <cstddef>

namespace ira::platform::terminal {

void write_all(int fd, std::string_view bytes) noexcept {
  const char* data = bytes.data();
  std::size_t left = bytes.size();
  while (left > 0) {
    const ssize_t n = ::write(fd, data, left);
    if (n < 0 && errno == EINTR) continue;
    // Zero stops too: retrying without progress could loop forever.
    if (n <= 0) return;
    data += n;
    left -= static_cast<std::size_t>(n);
  }
}

}  // namespace ira::platform::terminal
