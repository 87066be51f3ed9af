#pragma once

#include <sys/types.h>

#include <chrono>
#include <cstdint>
#include <optional>
#include <span>
#include <string>

#include "platform/pc_status.h"
#include "platform/platform.h"
#include "platform/printers/sigpipe_guard.h"

namespace ira::platform::printers {

// The printer as a path: a Linux parallel-port device (/dev/lp0 and the like), or
// anything else that can be opened for appending (a regular file, another
// character device, a named pipe). The path is opened without blocking; a status
// query that finds it there keeps it open for the job that follows, so that a
// pipe's reader does not see the end of its input in between, and the end of
// each job closes it, so that the reader sees the end of every report and a file
// moved away meanwhile is not written again.
class PathPrinter final : public Printer {
 public:
  // A printer at `path`; a missing regular file is created by the first write of
  // a job when `create_missing`, never by a status query.
  explicit PathPrinter(std::string path, bool create_missing = true);
  ~PathPrinter() override;
  PathPrinter(const PathPrinter&) = delete;
  PathPrinter& operator=(const PathPrinter&) = delete;

  // 0x90 when the path is open for appending (for a parallel-port device: its
  // status turned into the PC byte), or is a missing file whose directory may be
  // written; 0x08 when it cannot be opened, 0x10 (busy) when another process
  // has held its lock for a second. Never blocks longer, creates nothing.
  std::uint8_t status() override;
  // Keeps SIGPIPE from the writes of the job until end_job(), so that the signal
  // mask is set once per job rather than once per write.
  void begin_job() override;
  // Appends what the path accepts now; kAgain when it would block or was
  // interrupted, or while another process holds the lock on the path; kFailed on
  // any error, the file-size limit included (the next call opens a pipe or a
  // device again; a file stays open). The first write of a job takes an
  // exclusive lock (flock) on the open path and holds it to the end of the job,
  // so that reports of programs printing into one file at once never mix.
  PrinterWrite write(std::span<const std::uint8_t> bytes) override;
  // Closes the path. False when the file the job wrote is no longer the one at
  // the path (removed, renamed, replaced): the next call writes the whole job
  // again into the file now at the path. Gives the signal mask back at the end;
  // a SIGPIPE the job's writes raised is discarded.
  bool end_job() override;
  // The job was given up after a failure: what it wrote into a file is cut off
  // again, and the reason says so, or says why it cannot be.
  void abandon_job() override;
  // Why the printer is not ready or its last write or job failed: the path that
  // cannot be opened and why, what the device's status lines say, the write error.
  std::string not_ready_reason() override;

  // The path printed to.
  const std::string& path() const { return path_; }
  // The errno of the last failed open or write; 0 before any.
  int last_error() const { return last_error_; }

 private:
  // The file a descriptor writes to.
  struct Identity {
    dev_t device = 0;
    ino_t inode = 0;
    bool operator==(const Identity&) const = default;
  };

  // Opens the path when it is not open (creating a missing file when `create`
  // and create_missing_); true when it is open afterwards.
  bool ensure_open(bool create);
  // The reason for a path that cannot be opened, from last_error_.
  std::string open_failure_reason() const;
  // True when the job's file is still the one at the path, with a link.
  bool job_file_at_path() const;
  // Writes the whole job into the file now at the path; true when all of it went.
  bool write_job_again();
  // Takes the job's lock on the open path; false while another process holds it.
  bool take_lock();
  // True when another process holds the lock on the open path for a second.
  bool locked_by_another() const;
  std::string lock_reason() const;
  // Counts bytes the path took in the job.
  void note_written(std::span<const std::uint8_t> bytes);
  // Names a printer that takes nothing, with how long it has taken nothing.
  void note_stall();
  // Closes the path when a pipe's reader has gone, so that the next open decides.
  void drop_if_reader_gone();
  void close_fd();

  std::string path_;
  bool create_missing_;
  int fd_ = -1;
  bool lp_device_ = false;
  bool fifo_ = false;
  bool regular_ = false;
  bool locked_ = false;  // the job's lock is held on fd_
  std::optional<std::chrono::steady_clock::time_point> stalled_since_;
  int last_error_ = 0;
  JobSigpipeGuard sigpipe_;
  std::uint8_t last_status_ = kPcReady;
  bool status_read_failed_ = false;
  std::string failure_;  // why the last write or job failed; empty when none did
  // A job into a regular file keeps its bytes and the file it wrote, so that a
  // file that was moved away can be given the whole job again.
  std::string job_bytes_;
  std::optional<Identity> job_file_;
  bool job_file_changed_ = false;  // the job's writes went to more than one file
  std::size_t sent_in_job_ = 0;    // bytes the path took in this job, of any kind
  off_t file_start_ = 0;           // the file's length before the job wrote to fd_
  std::size_t in_file_ = 0;        // bytes of the job written to fd_
  bool rewrite_ = false;           // end_job() found the file gone: write it all again
};

}  // namespace ira::platform::printers
