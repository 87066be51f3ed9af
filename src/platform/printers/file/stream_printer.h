#pragma once

// A printer on an open file descriptor the program does not own, such as
// standard output: StreamPrinter(STDOUT_FILENO).

#include <cstdint>
#include <span>
#include <string>

#include "platform/api.h"
#include "platform/pc_status.h"
#include "platform/platform.h"
#include "platform/printers/sigpipe_guard.h"

IRA60_API_BEGIN
namespace ira::platform::printers {

// The printer as an open file descriptor that the program does not own (standard
// output for a report written by a script). Always ready; writes wait until the
// bytes are taken, and an error fails the write.
class StreamPrinter final : public Printer {
 public:
  explicit StreamPrinter(int fd) : fd_(fd) {}
  // Ready: a stream has no status lines.
  std::uint8_t status() override { return kPcReady; }
  // Keeps SIGPIPE from the writes of the job until end_job(), so that the signal
  // mask is set once per job rather than once per write.
  void begin_job() override { sigpipe_.begin_job(); }
  // Writes all bytes, waiting as long as the stream needs; kFailed on an error.
  // A reader that has gone fails the write (EPIPE) instead of ending the program.
  PrinterWrite write(std::span<const std::uint8_t> bytes) override;
  // Gives the signal mask back; a SIGPIPE the job's writes raised is discarded.
  bool end_job() override {
    sigpipe_.end_job();
    return true;
  }
  // The errno of the write that failed; 0 before any.
  int last_error() const { return last_error_; }

 private:
  int fd_;
  int last_error_ = 0;
  JobSigpipeGuard sigpipe_;
};

}  // namespace ira::platform::printers
IRA60_API_END
