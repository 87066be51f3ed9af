#pragma once

// Keeping SIGPIPE from ending the program while a printer writes to a pipe: the
// write fails with EPIPE instead, and the printer reports it.

#include <signal.h>

#include <optional>

#include "platform/api.h"

IRA60_API_BEGIN
namespace ira::platform::printers {

// Keeps SIGPIPE from killing the program while it lives: the signal is blocked,
// and one raised meanwhile by a write to a pipe or socket without a reader is
// taken back before the old mask returns. The write itself then fails with EPIPE.
// The signal's process-wide disposition is left alone.
class SigpipeGuard {
 public:
  // Blocks SIGPIPE for this thread.
  SigpipeGuard();
  // Discards a SIGPIPE raised meanwhile and restores the signal mask.
  ~SigpipeGuard();
  SigpipeGuard(const SigpipeGuard&) = delete;
  SigpipeGuard& operator=(const SigpipeGuard&) = delete;

  // Records that a write under this guard failed with EPIPE: the SIGPIPE it
  // raised is ours to discard.
  void note_raised() { raised_ = true; }
  // Discards the SIGPIPE our writes raised, then lets one sent from elsewhere
  // (kill -PIPE) be delivered now, as it would be without the guard. A guard
  // held for a whole job calls this whenever the printer makes no progress.
  void let_foreign_through();

 private:
  sigset_t old_mask_;
  bool was_pending_ = false;  // a SIGPIPE from elsewhere is not ours to discard
  bool raised_ = false;
};

// The SIGPIPE policy of every byte-stream printer: one guard from the start of a
// job to its end, so that the signal mask is set once per job rather than once
// per write; a write outside a job is guarded on its own.
class JobSigpipeGuard {
 public:
  // Blocks SIGPIPE until end_job(); a job already open keeps its guard.
  void begin_job() {
    if (!job_) job_.emplace();
  }
  // Discards the SIGPIPE the job's writes raised, lets one sent from elsewhere
  // through and gives the signal mask back.
  void end_job() {
    if (job_) job_->let_foreign_through();
    job_.reset();
  }
  // True between begin_job() and end_job().
  bool in_job() const { return job_.has_value(); }
  // The guard a write runs under: the job's, or `own`, made here for the one write.
  SigpipeGuard& for_write(std::optional<SigpipeGuard>& own) {
    if (job_) return *job_;
    return own.emplace();
  }

 private:
  std::optional<SigpipeGuard> job_;
};

}  // namespace ira::platform::printers
IRA60_API_END
