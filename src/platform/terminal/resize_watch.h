#pragma once

// Noticing that the terminal changed size (SIGWINCH) or that the program goes on
// after a stop (SIGCONT), through a self-pipe so that a wait on the keyboard wakes
// up for either.
namespace ira::platform::terminal {

// Starts watching; returns a descriptor that is readable after each resize or
// continue, or -1 when the pipe could not be made.
int watch_resize();

// True when the terminal was resized since the last call. Costs no system call.
bool take_resize();

// True when the program was continued after a stop since the last call.
bool take_continued();

// Empties the pipe, once the descriptor has polled readable.
void drain_watch();

// Records a continue and wakes the wait, as SIGCONT does. Async-signal-safe.
void note_continued() noexcept;

// Stops watching: the previous SIGWINCH and SIGCONT dispositions come back, the
// pipe closes.
void unwatch_resize();

}  // namespace ira::platform::terminal
