// Blocking SIGPIPE around writes to printers and the spooler.
#include "platform/printers/sigpipe_guard.h"

#include <cerrno>
#include <ctime>

namespace ira::platform::printers {

namespace {

sigset_t sigpipe_set() {
  sigset_t set;
  sigemptyset(&set);
  sigaddset(&set, SIGPIPE);
  return set;
}

bool sigpipe_pending() {
  sigset_t pending;
  sigemptyset(&pending);
  sigpending(&pending);
  return sigismember(&pending, SIGPIPE) == 1;
}

void take_pending_sigpipe() {
  const sigset_t set = sigpipe_set();
  const timespec no_wait{};
  // A blocked SIGPIPE is pending once at most; take it so that unblocking does
  // not deliver it.
  while (sigtimedwait(&set, nullptr, &no_wait) < 0 && errno == EINTR) {
  }
}

}  // namespace

SigpipeGuard::SigpipeGuard() {
  const sigset_t set = sigpipe_set();
  pthread_sigmask(SIG_BLOCK, &set, &old_mask_);
  was_pending_ = sigpipe_pending();
}

void SigpipeGuard::let_foreign_through() {
  if (raised_) {
    take_pending_sigpipe();
    raised_ = false;
  }
  if (!sigpipe_pending()) return;
  // Delivered while unblocked: the handler in force runs (or the default ends
  // the program), then the guard goes on.
  sigset_t guarded;
  pthread_sigmask(SIG_SETMASK, &old_mask_, &guarded);
  pthread_sigmask(SIG_SETMASK, &guarded, nullptr);
  was_pending_ = false;
}

SigpipeGuard::~SigpipeGuard() {
  if (!was_pending_ || raised_) take_pending_sigpipe();
  pthread_sigmask(SIG_SETMASK, &old_mask_, nullptr);
}

}  // namespace ira::platform::printers
