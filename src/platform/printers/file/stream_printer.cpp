// The printer as an open stream.
#include "platform/printers/file/stream_printer.h"

#include <cerrno>
#include <optional>

#include "platform/printers/file/descriptor_write.h"
#include "platform/printers/sigpipe_guard.h"

namespace ira::platform::printers {

PrinterWrite StreamPrinter::write(std::span<const std::uint8_t> bytes) {
  // A reader that has gone away fails the write instead of ending the program.
  std::optional<SigpipeGuard> own_guard;
  SigpipeGuard& guard = sigpipe_.for_write(own_guard);
  const DescriptorWrite done = write_descriptor(fd_, bytes, WhenBlocked::kWait);
  if (done.end == DescriptorWrite::End::kAll) return {done.written, PrinterWrite::Status::kOk};
  last_error_ = done.error;
  if (last_error_ == EPIPE) guard.note_raised();
  guard.let_foreign_through();
  return {done.written, PrinterWrite::Status::kFailed};
}

}  // namespace ira::platform::printers
