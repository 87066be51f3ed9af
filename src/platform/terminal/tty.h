#pragma once

#include <termios.h>

#include <optional>
#include <string>
#include <utility>

#include "platform/terminal/terminfo.h"

// The terminal device the program draws on and reads from, and its modes.
namespace ira::platform::terminal {

// The descriptors of the terminal in use. When standard input and output are
// both terminals they are used; otherwise the controlling terminal (/dev/tty) is
// opened for both, as full-screen programs do, so that a pipe or a file on either
// side is left alone.
struct TtyFds {
  int in = -1;
  int out = -1;
  bool opened = false;  // true: /dev/tty, closed again by close_tty
};

// The terminal to use, or why there is none (a sentence for "needs a terminal").
struct TtyChoice {
  std::optional<TtyFds> fds;
  std::string problem;
};

// Chooses the terminal: stdin and stdout, or /dev/tty.
TtyChoice open_tty();

// Closes what open_tty opened.
void close_tty(const TtyFds& fds);

// The modes the program runs in, made from the user's: bytes as typed, one at a
// time (no line editing, no echo, no signal keys, no flow control, no CR/NL
// translation either way, all eight bits), output without post-processing.
termios program_modes(const termios& user);

// Rows and columns of the terminal on `fd`; none when it cannot tell.
std::optional<std::pair<int, int>> window_size(int fd);

// What decides whether a terminal can show the screen.
struct TermFacts {
  const char* term = nullptr;      // TERM, nullptr when unset
  bool known = false;              // a terminfo entry was found
  bool hardcopy = false;           // a printing terminal
  bool cursor_addressing = false;  // it can move the cursor to any cell (a usable cup)
};

// What TERM's terminfo entry says about the terminal: `entry` as loaded for it,
// or nullptr with the loader's error (1: a printing terminal, 0: no entry).
TermFacts term_facts(const Terminfo* entry, int load_error);

// Why the terminal cannot be used, as one line for stderr; none when it can.
std::optional<std::string> refusal(const TermFacts& facts);

}  // namespace ira::platform::terminal
