#pragma once

#include <termios.h>

#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/platform.h"
#include "platform/terminal/colours.h"
#include "platform/terminal/held_stderr.h"
#include "platform/terminal/key_decoder.h"
#include "platform/terminal/layout.h"
#include "platform/terminal/renderer.h"
#include "platform/terminal/terminfo.h"
#include "platform/terminal/tty.h"

namespace ira::platform::terminal {

// The user's terminal as display and keyboard. The constructor takes the terminal
// (alternate screen, raw mode, signal handlers); the destructor gives it back.
// Output goes through a renderer of our own over the terminal's terminfo entry:
// each frame leaves in one write, with only what changed.
// The terminal is stdin and stdout, or /dev/tty when either is something else;
// without one, or on a terminal that cannot place the cursor, the constructor
// prints why on stderr and ends the program with status 1 before writing a byte.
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
// It is also the clock of animation pauses: while time passes it keeps reading
// what is typed, so that every byte is timed as it arrives (an Escape typed during
// an animation stays an Escape instead of joining the next key).
class Terminal final : public Display, public Keyboard, public Clock {
 public:
  // clock: the monotonic clock whose now_cs() deadlines refer to.
  explicit Terminal(Clock& clock);
  ~Terminal() override;
  Terminal(const Terminal&) = delete;
  Terminal& operator=(const Terminal&) = delete;

  // True unless the terminal has no colours or NO_COLOR is set.
  bool is_colour() const override;
  // Draws the cells that changed since the last frame, the margin, the cursor.
  void present(const Frame& frame) override;
  // The next key, waiting until the clock reaches deadline_cs at most.
  std::optional<int> next_key(std::optional<std::int64_t> deadline_cs) override;
  // The monotonic clock's time.
  std::int64_t now_cs() override { return clock_.now_cs(); }
  // Lets the time pass, reading typed bytes into the decoder meanwhile.
  void idle(std::chrono::nanoseconds duration) override;

 private:
  void read_input();
  void check_resize();
  void apply_size();
  // Raw mode, no echo, 8-bit input, no output translation (also after a stop).
  void apply_modes();
  // The alternate screen and the modes of drawing (again after a stop).
  void take_screen();
  // Takes the terminal again after a stop: modes, screen, everything drawn again.
  void resume();
  // What the terminal shows is unknown: everything is drawn again.
  void invalidate();
  // Places the screen for the terminal's size and the frame's last row.
  void update_placement();
  void refresh_screen();
  void compose_margin();
  void compose_notice();
  void flush();
  void write_out(const std::string& bytes);
  [[noreturn]] void hang_up();
  [[noreturn]] void interrupt();

  Clock& clock_;
  TtyFds tty_;
  int in_fd_ = -1;                        // the keyboard
  int out_fd_ = -1;                       // the display; all output goes here
  std::optional<termios> program_modes_;  // the user's, made raw
  std::unique_ptr<Terminfo> terminfo_;
  HeldStderr held_stderr_;  // standard error while the screen is shown
  TerminalCaps caps_;
  std::unique_ptr<Renderer> renderer_;  // over the whole terminal, margin included
  bool utf8_ = true;
  ColourDepth depth_ = ColourDepth::kMonochrome;
  std::unique_ptr<CellTable> table_;
  std::array<CellStyle, 256> styles_{};  // what each attribute shows (is a row empty?)
  KeyDecoder decoder_;
  bool drained_ = false;  // the last read took all there was
  int resize_fd_ = -1;
  int rows_ = 0;
  int cols_ = 0;
  Placement placement_{};

  // The frame the console presented last (the renderer holds what the terminal
  // shows), the cells that changed in it since they were last handed to the
  // renderer (indices of cells), and whether its last row shows nothing.
  std::array<std::uint8_t, kCellBytes> current_{};
  std::vector<std::uint16_t> pending_;
  bool last_row_empty_ = true;
  bool have_frame_ = false;
  bool shown_valid_ = false;  // false: everything is drawn again
  bool notice_shown_ = false;
  int cursor_row_ = 0;
  int cursor_col_ = 0;
  bool cursor_visible_ = true;
  std::uint8_t border_ = 0;
  std::optional<std::uint8_t> shown_border_;

  std::string start_bytes_;         // sent by take_screen()
  std::string cursor_shape_;        // underline shape, empty when unsupported
  std::string cursor_shape_reset_;  // the terminal's own shape back
};

}  // namespace ira::platform::terminal
