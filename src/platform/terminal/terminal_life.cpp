#include "platform/terminal/terminal_life.h"

#include <termios.h>

#include <string_view>

#include "platform/platform.h"
#include "platform/signal_end.h"
#include "platform/terminal/fd_output.h"
#include "platform/terminal/resize_watch.h"
#include "platform/terminal/restore.h"
#include "platform/terminal/signal_owner.h"

namespace ira::platform::terminal {
namespace {

// Every mouse reporting mode (X10 clicks, buttons, motion, the UTF-8, SGR and
// urxvt forms) and focus reports off: an earlier program may have left them on,
// and the calculator reads no mouse. One reset names them all, as private mode
// resets may.
constexpr std::string_view kReportsOff = "\x1b[?1000;1002;1003;1005;1006;1015;1004l";

// Erases the whole screen and puts the cursor at the top left: clear, or home
// and ed, or at least home.
std::string clear_screen(const TerminalCaps& caps) {
  if (!caps.clear.empty()) return caps.clear;
  const std::string home = caps.home.empty() ? format_capability(caps.cup, 0, 0) : caps.home;
  return home + caps.ed;
}

int entry_size(const Terminfo& entry, const char* name, int otherwise) {
  const int value = entry.number(name);
  return value > 0 ? value : otherwise;
}

}  // namespace

TerminalLife::TerminalLife(const OpenedTerminal& terminal, const TerminalCaps& caps,
                           const std::string& cursor_shape_reset)
    : in_fd_(terminal.in_fd()),
      out_fd_(terminal.out_fd()),
      entry_rows_(entry_size(terminal.terminfo(), "lines", kRows)),
      entry_cols_(entry_size(terminal.terminfo(), "cols", kCols)) {
  const Terminfo& entry = terminal.terminfo();
  RestorePlan plan;
  plan.out_fd = out_fd_;
  plan.tty_fd = in_fd_;
  if (termios modes{}; tcgetattr(in_fd_, &modes) == 0) {
    plan.modes = modes;
    program_modes_ = program_modes(modes);
  }
  // CAN first: it ends any escape sequence cut short by the signal. The screen
  // is cleared in the terminal's own colours, the cursor at the top left, before
  // the alternate screen is left: a terminal that ignores the alternate screen
  // (or an entry without one) is then left clear, the shell's prompt at the top.
  plan.bytes = "\x18" + caps.sgr0 + caps.op + clear_screen(caps) + caps.cnorm + cursor_shape_reset +
               std::string(kReportsOff) + entry.text("rmcup");
  // From here until the terminal is given back, what is written to standard
  // error waits in a file of ours.
  held_stderr_ = hold_stderr(out_fd_);
  plan.held_stderr = held_stderr_;
  arm_restore(plan);
  install_exit_handlers();
  watch_fd_ = watch_resize();
  apply_modes();
  read_size();
  // The alternate screen, the line-drawing set as the second character set
  // (unless lines are drawn as Unicode), scrolling over the whole screen, cursor
  // keys in their normal mode (the decoder knows both forms).
  start_bytes_ = entry.text("smcup") + (caps.unicode_lines ? "" : entry.text("enacs")) +
                 format_capability(entry.text("csr"), 0, rows_ - 1) + entry.text("rmkx") +
                 std::string(kReportsOff);
  take_screen();
}

TerminalLife::~TerminalLife() {
  // Attributes off, the screen cleared, cursor shown in the user's shape, normal
  // screen, the modes found at start: the same as on every other way out.
  restore_terminal();
  disarm_restore();
  close_stderr_hold(held_stderr_);
  remove_exit_handlers();
  unwatch_resize();
  give_back_signals();
}

void TerminalLife::apply_modes() {
  if (program_modes_) tcsetattr(in_fd_, TCSADRAIN, &*program_modes_);
}

void TerminalLife::take_screen() {
  write_all(out_fd_, start_bytes_);
}

void TerminalLife::read_size() {
  auto size = window_size(out_fd_);
  if (!size) size = window_size(in_fd_);
  if (size) {
    rows_ = size->first;
    cols_ = size->second;
  } else if (rows_ <= 0 || cols_ <= 0) {
    rows_ = entry_rows_;
    cols_ = entry_cols_;
  }
}

void TerminalLife::drain_watch() {
  terminal::drain_watch();
}

TerminalLife::Change TerminalLife::take_change() {
  if (take_continued()) {
    // Whoever had the terminal meanwhile (the shell after a stop) set its own
    // modes and screen: take it again as at start.
    rearm_restore();
    apply_modes();
    take_screen();
    read_size();
    return Change::kContinued;
  }
  if (!take_resize()) return Change::kNone;
  read_size();
  return Change::kResized;
}

void TerminalLife::end_by(int signal) {
  restore_terminal();
  end_by_signal(signal, WhenIgnored::kExitWithItsStatus);
}

}  // namespace ira::platform::terminal
