#pragma once

#include <chrono>
#include <cstdint>
#include <deque>
#include <exception>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "console/cell_buffer.h"
#include "console/colour_string.h"
#include "console/printer_channel.h"
#include "console/value.h"
#include "platform/platform.h"

// Console services: the text screen with its colour strings, frames and saved
// regions; positioned output, pictures, entry fields and the keyboard; routing of
// positioned output to the printer.
namespace ira::console {

// Thrown when the user ends the program at a retry prompt (N). The program's
// entry point catches it and ends normally.
class ProgramEnd : public std::exception {
 public:
  const char* what() const noexcept override { return "program ended by the user"; }
};

enum class FrameStyle { kSingle, kDouble };

// The program variable an entry field edits.
using FieldVar = std::variant<double*, std::string*>;
// A validity condition, evaluated when the user leaves the field.
using Validity = std::function<bool()>;

// Key codes of the non-character keys.
namespace key {
inline constexpr int kHome = 1, kCtrlRight = 2, kPgDn = 3, kRight = 4, kUp = 5, kEnd = 6,
                     kDelete = 7, kBackspace = 8, kTab = 9, kCtrlJ = 10, kEnter = 13, kCtrlT = 20,
                     kCtrlU = 21, kInsert = 22, kCtrlEnd = 23, kDown = 24, kCtrlY = 25,
                     kCtrlLeft = 26, kEscape = 27, kF1 = 28, kCtrlHome = 29, kCtrlPgDn = 30,
                     kCtrlPgUp = 31, kPgUp = 18, kLeft = 19;
// F2 to F10 are -1 to -9; Shift, Ctrl and Alt with F1 to F10 are -10 to -39.
inline constexpr int kF2 = -1;
// A key without a character that the table does not name: 256 + its scan code.
inline constexpr int kScanBase = 256;
}  // namespace key

class Console {
 public:
  explicit Console(platform::Platform& platform);
  // The printer channel's hooks hold this console's address.
  Console(const Console&) = delete;
  Console& operator=(const Console&) = delete;

  // ---- Text screen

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
  const ColourSlots& slots() const { return slots_; }
  // The attribute in which text is written now.
  std::uint8_t attribute() const { return attribute_; }
  // The attribute of the standard pair.
  std::uint8_t standard_attribute() const;

  // Collects pending keys, blanks the screen in the current attribute, cursor to (0, 0).
  void clear_screen();
  // Draws a frame outline in the current attribute, always on the screen.
  void draw_frame(int top, int left, int bottom, int right, FrameStyle style);
  // The saved screen region of a rectangle, coordinates adjusted into the screen.
  std::string SAVESCREEN(const Value& top = {}, const Value& left = {}, const Value& bottom = {},
                         const Value& right = {});

  void hide_cursor() { cursor_visible_ = false; }
  void show_cursor() { cursor_visible_ = true; }
  bool cursor_visible() const { return cursor_visible_; }
  int row() const { return row_; }
  int col() const { return col_; }

  // ---- Output

  // Moves the cursor, or positions the printer while output goes there.
  void position(int row, int col);
  // Writes a value at the cursor, with a picture unless it is empty.
  void write(const Value& value, std::string_view picture = {});
  // position() then write().
  void write_at(int row, int col, const Value& value, std::string_view picture = {});
  // position() then write() of a text.
  void write_text(int row, int col, std::string_view text) {
    write_at(row, col, Value{std::string(text)});
  }
  // Blanks from the cursor to the end of its row; nothing while routed to the printer.
  void clear_to_eol();

  // ---- Entry fields

  // Creates a field at the cursor (one column on) and shows it.
  void create_field(FieldVar var, std::string picture, Validity valid = {});
  // Runs the edit of all pending fields; leaves the cursor at (23, 0).
  void edit_fields();
  // Empties the pending-field list.
  void discard_fields();
  bool insert_mode() const { return insert_mode_; }

  // ---- Keyboard

  // The next keystroke; waits at most `seconds` when positive, else without limit.
  // Returns 0 when the time ran out.
  int INKEY(double seconds = 0);
  // The last key taken from the keyboard.
  int LASTKEY() const { return last_key_; }
  // Discards waiting keystrokes and makes room for n.
  void set_typeahead_capacity(int n);
  int typeahead_capacity() const { return capacity_; }
  std::size_t keys_waiting() const { return typeahead_.size(); }
  // Collects keystrokes that are waiting at the keyboard into the type-ahead buffer.
  void poll_keyboard();

  // ---- Waiting and presentation

  // Shows the cell buffer and cursor on the display.
  void present();
  // An animation pause of `passes` passes of `per_pass` each: collects keys, shows
  // the screen when enough time has built up, lets the time pass.
  void pause(int passes, std::chrono::nanoseconds per_pass);
  // Called on every pause with its number of passes (tests record frames with it).
  void set_pause_observer(std::function<void(int passes)> observer) {
    pause_observer_ = std::move(observer);
  }

  // ---- Printer

  // True exactly when the printer status byte is 90h.
  bool ISPRINTER();
  void route_to_printer();
  void route_to_screen();
  bool routed_to_printer() const { return to_printer_; }
  int printer_row() const { return printer_row_; }
  int printer_col() const { return printer_col_; }
  // Sends FF CR and the margin; always to the printer.
  void eject();
  void set_echo(bool on) { echo_ = on; }
  bool echo() const { return echo_; }

  // ---- Prompts

  // Clears row 0, shows `message` at (0, 0) and "Retry? (Y/N)" at (0, 65), and waits
  // for Y or N. Returns after clearing row 0 again on Y; throws ProgramEnd on N.
  void retry_prompt(std::string_view message);

  platform::Files& files() { return platform_.files; }
  platform::Clock& clock() { return platform_.clock; }

 private:
  struct Field {
    FieldVar var;
    int row, col;
    std::string picture;
    Validity valid;
  };

  void recompute_attribute();
  void put_text(std::string_view text);
  void show_field(const Field& field);
  static std::string field_text(const Field& field);
  static Value field_value(double* var);
  static Value field_value(std::string* var);
  void position_printer(int row, int col);
  void send_to_printer(std::string_view bytes);
  PrinterChannel::Hooks printer_hooks();
  void enqueue(int key);

  platform::Platform& platform_;
  CellBuffer cells_;
  bool colour_display_;
  ColourSlots slots_;
  std::uint8_t attribute_ = 0x07;
  int row_ = 0, col_ = 0;
  bool cursor_visible_ = true;

  std::vector<Field> fields_;
  bool insert_mode_ = false;

  std::deque<int> typeahead_;
  int capacity_ = 16;
  int last_key_ = 0;

  std::chrono::nanoseconds owed_pause_{0};
  std::function<void(int)> pause_observer_;

  bool to_printer_ = false;
  bool job_open_ = false;
  int printer_row_ = 0, printer_col_ = 0;
  int margin_ = 0;
  bool echo_ = true;
  PrinterChannel printer_channel_{platform_.printer, platform_.clock, printer_hooks()};

  friend class FieldEditor;
};

}  // namespace ira::console
