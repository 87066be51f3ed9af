#pragma once

#include <termios.h>

#include <optional>
#include <string>

#include "platform/terminal/held_stderr.h"

// Giving the user's terminal back on every way out: orderly shutdown, the
// terminating signals, a crash, an uncaught exception and exit().
namespace ira::platform::terminal {

// What giving the terminal back takes, fixed while the terminal is in use.
struct RestorePlan {
  int out_fd = -1;               // where the control strings go
  int tty_fd = -1;               // whose modes are put back
  std::optional<termios> modes;  // the modes from before the terminal was taken
  std::string bytes;       // control strings: leave the alternate screen, show the cursor, ...;
                           // any length, all of them are written
  HeldStderr held_stderr;  // released after the terminal is given back, held again on rearm
};

// Holds the plan where the handlers can reach it. Signal handlers have no
// other way in, so this is process-wide; one terminal at a time.
void arm_restore(const RestorePlan& plan);

// Gives the terminal back: writes the bytes, restores the modes, then writes
// what standard error held. Uses async-signal-safe calls only; only the first
// call after arm_restore acts.
void restore_terminal() noexcept;

// Marks the terminal as given back by an orderly shutdown: handlers leave it alone.
void disarm_restore() noexcept;

// Arms the plan of the last arm_restore again, once the terminal is taken back
// after a stop, and holds standard error again. Nothing after disarm_restore.
// Async-signal-safe.
void rearm_restore() noexcept;

// Installs the handlers: SIGTERM, SIGHUP, SIGQUIT, SIGINT, SIGPIPE, SIGSEGV,
// SIGABRT and the other signals whose default ends the process give the terminal
// back and then end the process with the same signal; SIGTSTP gives it back,
// stops the process and, once continued, reports it (note_continued) for the
// terminal display to take the terminal again; an uncaught exception gives it
// back before the usual report and abort; exit() gives it back too. Signals
// ignored at start stay ignored.
void install_exit_handlers();

// Puts back the signal dispositions and the terminate handler found by
// install_exit_handlers.
void remove_exit_handlers();

}  // namespace ira::platform::terminal
