#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "console/cell_buffer.h"
#include "console/colour_string.h"
#include "console/value.h"
#include "platform/api.h"
#include "platform/platform.h"

// The text screen: the cell buffer, the display kind, the colour slots and the
// current attribute, the cursor, frames and saved regions.
IRA60_API_BEGIN
namespace ira::console {

enum class FrameStyle { kSingle, kDouble };

class Screen {
 public:
  explicit Screen(platform::Display& display);

  // The cell buffer itself, for the direct writers of the screen library.
  CellBuffer& cells() { return cells_; }
  const CellBuffer& cells() const { return cells_; }
  // True on a colour display.
  bool ISCOLOR() const { return colour_display_; }
  // The display mode: 7 on a monochrome display, 3 on a colour display. Both
  // modes place the same cell buffer.
  int display_mode() const { return colour_display_ ? 3 : 7; }

  // Sets the colour string and recomputes the current attribute.
  void set_colour(std::string_view colour_string);
  // Returns the current colour string in its canonical text.
  std::string SETCOLOR() const;
  // Returns the current colour string, then sets `colour` when it is a text.
  std::string SETCOLOR(const Value& colour);
  // The five colour slots.
  const ColourSlots& slots() const { return slots_; }
  // The attribute in which text is written now.
  std::uint8_t attribute() const { return attribute_; }
  // The attribute of the standard pair.
  std::uint8_t standard_attribute() const;
  // The attribute of the enhanced pair (the field being edited).
  std::uint8_t enhanced_attribute() const;
  // The attribute of the unselected pair (fields shown, not edited).
  std::uint8_t unselected_attribute() const;
  // Writes from now on in `attribute`, until use_standard().
  void use_attribute(std::uint8_t attribute) { attribute_ = attribute; }
  // Writes from now on in the standard pair again.
  void use_standard();

  // Blanks the screen in the current attribute, cursor to (0, 0).
  void clear();
  // Draws a frame outline in the current attribute.
  void draw_frame(int top, int left, int bottom, int right, FrameStyle style);
  // The saved screen region of a rectangle, coordinates adjusted into the screen.
  std::string SAVESCREEN(const Value& top = {}, const Value& left = {}, const Value& bottom = {},
                         const Value& right = {});

  // Hides and shows the cursor.
  void hide_cursor() { cursor_visible_ = false; }
  void show_cursor() { cursor_visible_ = true; }
  bool cursor_visible() const { return cursor_visible_; }
  // The cursor position.
  int row() const { return row_; }
  int col() const { return col_; }
  // Puts the cursor at a cell of the screen; the caller keeps it on the screen.
  void move_cursor(int row, int col) {
    row_ = row;
    col_ = col;
  }
  // Writes text at the cursor in the current attribute; wraps at the right edge
  // and after the last row.
  void put_text(std::string_view text);

  // Shows the cell buffer and cursor on the display.
  void present();

 private:
  platform::Display& display_;
  CellBuffer cells_;
  bool colour_display_;
  ColourSlots slots_;
  std::uint8_t attribute_ = 0x07;
  int row_ = 0, col_ = 0;
  bool cursor_visible_ = true;
};

}  // namespace ira::console
IRA60_API_END
