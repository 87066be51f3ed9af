// The printer as an open stream.
#include "platform/printers/file/stream_printer.h"

#include <poll.h>
#include <unistd.h>

#include <cerrno>
#include <optional>

#include "platform/printers/file/file_size_guard.h"
#include "platform/printers/file/sigpipe_guard.h"

namespace ira::platform::printers {

PrinterWrite StreamPrinter::write(std::span<const std::uint8_t> bytes) {
  PrinterWrite result;
  // A reader that has gone away fails the write instead of ending the program.
  std::optional<SigpipeGuard> own_guard;
  SigpipeGuard& guard = sigpipe_.for_write(own_guard);
  // A file-size limit fails the write (EFBIG) rather than ending the program.
  const FileSizeGuard size_guard;
  while (result.written < bytes.size()) {
    const ssize_t n = ::write(fd_, bytes.data() + result.written, bytes.size() - result.written);
    if (n > 0) {
      result.written += static_cast<std::size_t>(n);
      continue;
    }
    if (n < 0 && errno == EINTR) continue;
    if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
      // A stream the caller made non-blocking: wait until it takes more.
      pollfd p{fd_, POLLOUT, 0};
      ::poll(&p, 1, -1);
      continue;
    }
    last_error_ = n < 0 ? errno : EIO;
    if (last_error_ == EPIPE) guard.note_raised();
    guard.let_foreign_through();
    result.status = PrinterWrite::Status::kFailed;
    return result;
  }
  return result;
}

}  // namespace ira::platform::printers
