#pragma once

// Standard error held while the screen is shown: what libraries and child
// processes write there would otherwise land on the calculator's screen.
namespace ira::platform::terminal {

// The file descriptor 2 points at while held, and a copy of the real one.
struct HeldStderr {
  int held_fd = -1;  // an anonymous temporary file; -1 when nothing is held
  int real_fd = -1;  // the real standard error
};

// Points descriptor 2 at a temporary file of the program's when it is the
// terminal at terminal_fd; holds nothing when stderr goes elsewhere or no file
// can be made.
HeldStderr hold_stderr(int terminal_fd);

// Points descriptor 2 back at the real standard error and writes what was held
// to it, leaving the file empty. Async-signal-safe.
void release_stderr(const HeldStderr& hold) noexcept;

// Points descriptor 2 at the file again, after a release. Async-signal-safe.
void rehold_stderr(const HeldStderr& hold) noexcept;

// Closes the file and the copy, once released for good.
void close_stderr_hold(HeldStderr& hold);

}  // namespace ira::platform::terminal
