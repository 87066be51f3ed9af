#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/platform.h"
#include "platform/terminal/colours.h"
#include "platform/terminal/layout.h"
#include "platform/terminal/renderer.h"

namespace ira::platform::terminal {

// The 80 x 25 cells on the terminal: centred in a margin of the border colour,
// code page 437 as the terminal can show it, attributes by its colour depth,
// each update in one write with only what changed. While the terminal is too
// small a notice asks for more room instead; 24 rows do while the last row
// shows nothing.
class TerminalDisplay {
 public:
  // out_fd: where every byte goes; rows, cols: the terminal's size.
  TerminalDisplay(int out_fd, const TerminalCaps& caps, ColourDepth depth, bool utf8, int rows,
                  int cols);
  TerminalDisplay(const TerminalDisplay&) = delete;
  TerminalDisplay& operator=(const TerminalDisplay&) = delete;

  bool is_colour() const { return depth_ != ColourDepth::kMonochrome; }
  // True while the terminal is large enough for the screen.
  bool fits() const { return placement_.fits; }
  // Takes what changed in the snapshot; shown by the next show().
  void take(const Snapshot& snapshot);
  // Places the screen for the snapshot kept last and draws what changed.
  void show();
  // A new terminal size; what it shows is unknown, to be drawn again by refresh().
  void resize(int rows, int cols);
  // Draws what changed since the last refresh, or everything once the terminal's
  // contents are unknown; the size notice while the screen does not fit.
  void refresh();

 private:
  // What the terminal shows is unknown: everything is drawn again.
  void invalidate();
  // Places the screen for the terminal's size and the last row of the snapshot.
  void update_placement();
  void compose_margin();
  void compose_notice();
  void flush();

  int out_fd_;
  TerminalCaps caps_;  // the renderer keeps a reference
  ColourDepth depth_;
  CellTable table_;
  std::array<CellStyle, 256> styles_{};  // what each attribute shows (is a row empty?)
  std::unique_ptr<Renderer> renderer_;   // over the whole terminal, margin included
  int rows_;
  int cols_;
  Placement placement_{};

  // The snapshot presented last (the renderer holds what the terminal shows), the
  // cells that changed in it since they were last handed to the renderer
  // (indices of cells), and whether its last row shows nothing.
  std::array<std::uint8_t, kCellBytes> current_{};
  std::vector<std::uint16_t> pending_;
  bool last_row_empty_ = true;
  bool have_snapshot_ = false;
  bool shown_valid_ = false;  // false: everything is drawn again
  bool notice_shown_ = false;
  int cursor_row_ = 0;
  int cursor_col_ = 0;
  bool cursor_visible_ = true;
  std::uint8_t border_ = 0;
  std::optional<std::uint8_t> shown_border_;
};

}  // namespace ira::platform::terminal
