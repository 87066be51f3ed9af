#pragma once

#include <chrono>
#include <cstdint>
#include <memory>
#include <optional>

#include "platform/api.h"
#include "platform/platform.h"
#include "platform/terminal/opened_terminal.h"
#include "platform/terminal/terminal_clock.h"
#include "platform/terminal/terminal_display.h"
#include "platform/terminal/terminal_keyboard.h"
#include "platform/terminal/terminal_life.h"

IRA60_API_BEGIN
namespace ira::platform::terminal {

// The user's terminal as display, keyboard and clock, composed of one part each
// and the terminal's life. Constructing it takes the terminal that
// open_terminal() found (alternate screen, raw mode, signal handlers); the
// destructor gives it back.
// Output goes through a renderer of our own over the terminal's terminfo entry:
// each snapshot leaves in one write, with only what changed.
// The display shows the 80 x 25 cells centred, code page 437 as Unicode glyphs
// (or the line-drawing set and ASCII outside UTF-8), attributes by the
// terminal's colour depth. The keyboard reads the terminal's bytes itself and
// decodes them to PC key codes. While the terminal is smaller than 80 x 25 a
// notice asks for more room and keys are held back until it is large enough;
// 24 rows do while the last row shows nothing. Ctrl+C ends the program then.
// After a stop (SIGTSTP, SIGSTOP) the modes are set again and the screen repainted.
// Mouse and focus reports are turned off whenever the terminal is taken and given
// back; standard error, where it is the terminal, is held meanwhile. Every way
// out leaves the screen cleared in the terminal's own colours, the cursor at the
// top left, also where the alternate screen is missing or ignored.
// As the clock of animation pauses it keeps reading what is typed meanwhile.
class Terminal final : public Display, public Keyboard, public Clock {
 public:
  // terminal: as open_terminal() found it, never null; clock: the monotonic
  // clock whose now_cs() deadlines refer to.
  Terminal(std::unique_ptr<OpenedTerminal> terminal, Clock& clock);
  // Gives the terminal back (its parts, in reverse order); out of line, so that a
  // program built on the shared library needs none of the parts' own symbols.
  ~Terminal() override;
  Terminal(const Terminal&) = delete;
  Terminal& operator=(const Terminal&) = delete;

  // True unless the terminal has no colours or NO_COLOR is set.
  bool is_colour() const override { return display_.is_colour(); }
  // Draws the cells that changed since the last snapshot, the margin, the cursor.
  void present(const Snapshot& snapshot) override;
  // The next key, waiting until the clock reaches deadline_cs at most.
  std::optional<int> next_key(std::optional<std::int64_t> deadline_cs) override;
  // The monotonic clock's time.
  std::int64_t now_cs() override { return clock_.now_cs(); }
  // Lets the time pass, reading typed bytes into the decoder meanwhile.
  void idle(std::chrono::nanoseconds duration) override;

 private:
  // Takes the terminal again after a stop, or its new size: everything drawn again.
  void follow_changes();
  // Ends the program when a read of the keyboard says the terminal has gone or
  // Ctrl+C was typed where it ends the program.
  void end_if_asked(TerminalKeyboard::Read read);

  // In this order: the opened terminal is closed last, after it is given back.
  std::unique_ptr<OpenedTerminal> opened_;
  TerminalCaps caps_;
  TerminalLife life_;
  TerminalDisplay display_;
  TerminalKeyboard keyboard_;
  TerminalClock clock_;
};

}  // namespace ira::platform::terminal
IRA60_API_END
