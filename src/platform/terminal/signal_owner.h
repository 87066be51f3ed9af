#pragma once

// The one keeper of the signal dispositions the terminal changes. Each is saved
// the first time it is taken (or remembered before a library may change it) and
// put back from here, so that the user's own choices, such as an ignored SIGHUP
// under nohup, come back exactly.
namespace ira::platform::terminal {

// A signal handler as sigaction takes it.
using SignalHandler = void (*)(int);

// Saves the current disposition of `signal` unless it is saved already.
void remember_disposition(int signal);

// Saves the disposition of `signal` unless it is saved already; true when it ignores
// the signal.
bool ignored_at_start(int signal);

// Saves the disposition, then installs `handler` with every other signal blocked
// while it runs and the given sa_flags.
void take_signal(int signal, SignalHandler handler, int flags);

// Installs the handler `signal` was last given by take_signal again, after a
// handler set the default to re-raise it. Async-signal-safe.
void retake_signal(int signal) noexcept;

// Puts back the saved disposition of `signal` and forgets it.
void give_back_signal(int signal);

// Puts back every saved disposition and forgets them all.
void give_back_signals();

}  // namespace ira::platform::terminal
