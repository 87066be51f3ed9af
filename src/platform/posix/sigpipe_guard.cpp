// Blocking SIGPIPE around writes to printers and the spooler.
#include "platform/posix/sigpipe_guard.h"

#include <cerrno>
#include <ctime>

namespace ira::platform::posix {

namespace {

sigset_t sigpipe_set() {
  sigset_t set;
  sigemptyset(&set);
  sigaddset(&set, SIGPIPE);
  return set;
}

}  // namespace

SigpipeGuard::SigpipeGuard() {
  const sigset_t set = sigpipe_set();
  pthread_sigmask(SIG_BLOCK, &set, &old_mask_);
  sigset_t pending;
  sigemptyset(&pending);
  sigpending(&pending);
  was_pending_ = sigismember(&pending, SIGPIPE) == 1;
}

SigpipeGuard::~SigpipeGuard() {
  if (!was_pending_) {
    const sigset_t set = sigpipe_set();
    const timespec no_wait{};
    // A blocked SIGPIPE is pending once at most; take it so that unblocking does
    // not deliver it.
    while (sigtimedwait(&set, nullptr, &no_wait) < 0 && errno == EINTR) {
    }
  }
  pthread_sigmask(SIG_SETMASK, &old_mask_, nullptr);
}

}  // namespace ira::platform::posix
