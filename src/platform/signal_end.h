#pragma once

#include <pthread.h>
#include <signal.h>

#include <cstdlib>

// Ending the process by a signal, as if it had come from outside: the status a
// shell then shows (128 + N) and the parent's wait both tell which one it was.
// Used by the terminal's handlers and by the program's own ends alike.
namespace ira::platform {

// Raises `signal` with its default action: sets the default, raises it and
// unblocks it (a handler runs with its own signal blocked), so that it acts
// here. Returns only when that action lets the process go on: a stop, once the
// process is continued. Async-signal-safe.
inline void raise_with_default_action(int signal) noexcept {
  struct sigaction action {};
  action.sa_handler = SIG_DFL;
  sigemptyset(&action.sa_mask);
  sigaction(signal, &action, nullptr);
  raise(signal);
  sigset_t only;
  sigemptyset(&only);
  sigaddset(&only, signal);
  pthread_sigmask(SIG_UNBLOCK, &only, nullptr);
}

// What ending by a signal does when the signal is ignored at that moment.
enum class WhenIgnored {
  kEndByItAnyway,      // the default action is set first: the signal ends the process
  kExitWithItsStatus,  // the user's choice stands: exit status 128 + N instead
};

// Ends the process by `signal`; with status 128 + N where the signal does not
// end it. Async-signal-safe.
[[noreturn]] inline void end_by_signal(
    int signal, WhenIgnored when_ignored = WhenIgnored::kEndByItAnyway) noexcept {
  struct sigaction now {};
  const bool ignored = sigaction(signal, nullptr, &now) == 0 && now.sa_handler == SIG_IGN;
  if (!ignored || when_ignored == WhenIgnored::kEndByItAnyway) raise_with_default_action(signal);
  std::_Exit(128 + signal);
}

}  // namespace ira::platform
