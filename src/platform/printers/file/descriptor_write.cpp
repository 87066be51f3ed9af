// The one write loop of the printers that write to a file descriptor.
#include "platform/printers/file/descriptor_write.h"

#include <poll.h>
#include <unistd.h>

#include <cerrno>

#include "platform/printers/file/file_size_guard.h"

namespace ira::platform::printers {

DescriptorWrite write_descriptor(int fd, std::span<const std::uint8_t> bytes, WhenBlocked blocked) {
  DescriptorWrite result;
  const FileSizeGuard size_guard;
  while (result.written < bytes.size()) {
    const ssize_t n = ::write(fd, bytes.data() + result.written, bytes.size() - result.written);
    if (n > 0) {
      result.written += static_cast<std::size_t>(n);
      continue;
    }
    const bool would_block = n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK);
    if (blocked == WhenBlocked::kReturn && n < 0 && (errno == EINTR || would_block)) {
      result.end = DescriptorWrite::End::kBlocked;
      return result;
    }
    if (n < 0 && errno == EINTR) continue;
    if (would_block) {
      // A descriptor the caller made non-blocking: wait until it takes more.
      pollfd p{fd, POLLOUT, 0};
      ::poll(&p, 1, -1);
      continue;
    }
    result.error = n < 0 ? errno : EIO;
    result.end = DescriptorWrite::End::kError;
    return result;
  }
  return result;
}

}  // namespace ira::platform::printers
