#pragma once

// Noticing that the terminal changed size (SIGWINCH), through a self-pipe so
// that a wait on the keyboard wakes up for it.
namespace ira::platform::terminal {

// Starts watching; returns a descriptor that is readable after each resize,
// or -1 when the pipe could not be made.
int watch_resize();

// True when the terminal was resized since the last call; empties the pipe.
bool take_resize();

// Stops watching: the previous SIGWINCH disposition comes back, the pipe closes.
void unwatch_resize();

}  // namespace ira::platform::terminal
