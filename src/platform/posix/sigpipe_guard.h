#pragma once

#include <signal.h>

namespace ira::platform::posix {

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

}  // namespace ira::platform::posix
