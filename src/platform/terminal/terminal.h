#pragma once

#include <array>
#include <cstdint>
#include <cstdio>
#include <optional>
#include <string>

#include "platform/platform.h"
#include "platform/terminal/colours.h"
#include "platform/terminal/key_decoder.h"
#include "platform/terminal/layout.h"
#include "platform/terminal/tty.h"

struct screen;  // ncurses' SCREEN, kept out of this header

namespace ira::platform::terminal {

// The user's terminal as display and keyboard. The constructor takes the terminal
// (alternate screen, raw mode, signal handlers); the destructor gives it back.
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
  struct Glyph {
    wchar_t ch = L' ';
    bool line_drawing = false;
  };

  void read_input();
  void check_resize();
  void resume();
  void apply_modes();
  void apply_size();
  void invalidate();
  void update_placement();
  void refresh_screen();
  void draw_cell(int row, int col);
  void draw_margin();
  void draw_notice();
  void place_cursor();
  int pair_for(int fg, int bg);
  int pair_of_attribute(std::uint8_t attribute);
  [[noreturn]] void hang_up();
  [[noreturn]] void interrupt();

  Clock& clock_;
  TtyFds tty_;
  std::FILE* out_file_ = nullptr;  // ncurses' streams on /dev/tty, when it is used
  std::FILE* in_file_ = nullptr;
  std::optional<termios> program_modes_;
  ::screen* screen_ = nullptr;
  bool utf8_ = true;
  ColourDepth depth_ = ColourDepth::kMonochrome;
  std::array<CellStyle, 256> styles_{};
  std::array<int, 256> pair_of_attribute_{};  // pair + 1 per attribute byte, 0: not yet known
  std::array<Glyph, 256> glyphs_{};
  KeyDecoder decoder_;
  int resize_fd_ = -1;
  int rows_ = 0;
  int cols_ = 0;
  Placement placement_{};

  // The frame the console presented last, and what the terminal shows of it.
  std::array<std::uint8_t, kCellBytes> current_{};
  std::array<std::uint8_t, kCellBytes> shown_{};
  bool have_frame_ = false;
  bool shown_valid_ = false;  // false: everything is drawn again
  bool notice_shown_ = false;
  int cursor_row_ = 0;
  int cursor_col_ = 0;
  bool cursor_visible_ = true;
  std::uint8_t border_ = 0;
  std::optional<std::uint8_t> shown_border_;
  int shown_cursor_visibility_ = -1;  // as last given to curs_set; -1 unknown

  std::string cursor_shape_;        // underline shape, empty when unsupported
  std::string cursor_shape_reset_;  // the terminal's own shape back
  std::string enter_bytes_;         // taking the terminal again after a stop
  std::string home_;                // cursor to the top left
};

}  // namespace ira::platform::terminal
