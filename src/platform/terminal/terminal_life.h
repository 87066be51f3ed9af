#pragma once

#include <termios.h>

#include <optional>
#include <string>
#include <utility>

#include "platform/terminal/held_stderr.h"
#include "platform/terminal/opened_terminal.h"
#include "platform/terminal/renderer.h"

namespace ira::platform::terminal {

// The terminal from being taken to being given back: raw modes, the alternate
// screen, standard error held meanwhile, every way out (signals, a crash, exit)
// giving it back, a stop giving it back until the program goes on, and the
// terminal's size as it changes. Constructing it takes the terminal; the
// destructor gives it back.
class TerminalLife {
 public:
  // What happened to the terminal since the last look.
  enum class Change { kNone, kResized, kContinued };

  // caps: the terminal's loaded capabilities; cursor_shape_reset: what gives the
  // terminal its own cursor shape back (empty when it has none to set).
  TerminalLife(const OpenedTerminal& terminal, const TerminalCaps& caps,
               const std::string& cursor_shape_reset);
  ~TerminalLife();
  TerminalLife(const TerminalLife&) = delete;
  TerminalLife& operator=(const TerminalLife&) = delete;

  // Rows and columns, as the terminal last told them.
  std::pair<int, int> size() const { return {rows_, cols_}; }
  // Readable after each resize or continue, for a wait on the keyboard; -1 when
  // neither can be watched.
  int watch_fd() const { return watch_fd_; }
  // Empties the watch, once it has polled readable.
  void drain_watch();
  // A continue after a stop or a resize since the last call. After a stop the
  // terminal is taken again first (modes, screen); either way the size is read
  // again. What the terminal showed is then unknown.
  Change take_change();
  // Gives the terminal back and ends the program by `signal`, as the signal
  // itself would; with status 128 + N where the user ignores it.
  [[noreturn]] void end_by(int signal);

 private:
  // Raw mode, no echo, 8-bit input, no output translation (also after a stop).
  void apply_modes();
  // The alternate screen and the modes of drawing (again after a stop).
  void take_screen();
  void read_size();

  int in_fd_;
  int out_fd_;
  std::optional<termios> program_modes_;  // the user's, made raw
  HeldStderr held_stderr_;                // standard error while the screen is shown
  int watch_fd_ = -1;
  int rows_ = 0;
  int cols_ = 0;
  int entry_rows_;  // the terminfo entry's size, for a terminal that tells none
  int entry_cols_;
  std::string start_bytes_;  // sent by take_screen()
};

}  // namespace ira::platform::terminal
