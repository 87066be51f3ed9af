#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>

#include "platform/platform.h"
#include "platform/posix/sigpipe_guard.h"

namespace ira::platform::posix {

// The printer as a path: a Linux parallel-port device (/dev/lp0 and the like), or
// anything else that can be opened for appending (a regular file, another
// character device, a named pipe). The path is opened without blocking and kept
// open once opened, so that a pipe's reader does not see the end of its input
// between a status query and the writes that follow.
class PathPrinter final : public Printer {
 public:
  // A printer at `path`; a missing regular file is created when `create_missing`.
  explicit PathPrinter(std::string path, bool create_missing = true);
  ~PathPrinter() override;
  PathPrinter(const PathPrinter&) = delete;
  PathPrinter& operator=(const PathPrinter&) = delete;

  // 0x90 when the path is open for appending (for a parallel-port device: its
  // status turned into the PC byte); 0x08 when it cannot be opened. Never blocks.
  std::uint8_t status() override;
  // Keeps SIGPIPE from the writes of the job until end_job(), so that the signal
  // mask is set once per job rather than once per write.
  void begin_job() override;
  // Appends what the path accepts now; kAgain when it would block or was
  // interrupted, kFailed on any error (the next call opens the path again).
  PrinterWrite write(std::span<const std::uint8_t> bytes) override;
  // Gives the signal mask back; a SIGPIPE the job's writes raised is discarded.
  bool end_job() override;
  // Why the last status() was not ready: the path that cannot be opened and why,
  // or what the device's status lines say.
  std::string not_ready_reason() override;

  // The path printed to.
  const std::string& path() const { return path_; }
  // The errno of the last failed open or write; 0 before any.
  int last_error() const { return last_error_; }

 private:
  // Opens the path when it is not open; true when it is open afterwards.
  bool ensure_open();
  // Closes the path when a pipe's reader has gone, so that the next open decides.
  void drop_if_reader_gone();
  void close_fd();

  std::string path_;
  bool create_missing_;
  int fd_ = -1;
  bool lp_device_ = false;
  bool fifo_ = false;
  int last_error_ = 0;
  std::optional<SigpipeGuard> job_guard_;  // while a job is open
  std::uint8_t last_status_ = 0x90;
  bool status_read_failed_ = false;
};

}  // namespace ira::platform::posix
