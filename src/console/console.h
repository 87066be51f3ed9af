#pragma once

#include <chrono>
#include <cstdint>
#include <exception>
#include <functional>
#include <string>
#include <string_view>

#include "console/cell_buffer.h"
#include "console/colour_string.h"
#include "console/entry_fields.h"
#include "console/keyboard.h"
#include "console/output.h"
#include "console/printer_routing.h"
#include "console/screen.h"
#include "console/value.h"
#include "platform/key_codes.h"
#include "platform/platform.h"

// Console services, one class per service, composed by a thin Console: the text
// screen with its colours and saved regions (screen.h), positioned output and
// pictures (output.h, format.h), entry fields and their edit (entry_fields.h), the
// keyboard with its type-ahead buffer (keyboard.h), printer routing
// (printer_routing.h).
namespace ira::console {

// Thrown when the user ends the program at a retry prompt (N). The program's
// entry point catches it and ends normally.
class ProgramEnd : public std::exception {
 public:
  const char* what() const noexcept override { return "program ended by the user"; }
};

// Key codes of the non-character keys.
namespace key = platform::key;

// The console the program and the screen library use: each call goes to the
// service that offers it. Waiting (presenting the screen, animation pauses) and
// the retry prompt use several services and live here.
class Console {
 public:
  explicit Console(platform::Platform& platform);
  Console(const Console&) = delete;
  Console& operator=(const Console&) = delete;

  // ---- The services, for code that needs one of them alone

  Screen& screen() { return screen_; }
  const Screen& screen() const { return screen_; }
  Keyboard& keyboard() { return keyboard_; }
  const Keyboard& keyboard() const { return keyboard_; }
  Output& output() { return output_; }
  EntryFields& fields() { return fields_; }
  PrinterRouting& printer() { return printer_; }
  const PrinterRouting& printer() const { return printer_; }

  // ---- Text screen (screen.h)

  // The cell buffer itself, for the direct writers of the screen library.
  CellBuffer& cells() { return screen_.cells(); }
  const CellBuffer& cells() const { return screen_.cells(); }
  // True on a colour display.
  bool ISCOLOR() const { return screen_.ISCOLOR(); }
  // The display mode: 7 monochrome, 3 colour.
  int display_mode() const { return screen_.display_mode(); }
  // Sets the colour string and recomputes the current attribute.
  void set_colour(std::string_view colour_string) { screen_.set_colour(colour_string); }
  // Returns the current colour string in its canonical text.
  std::string SETCOLOR() const { return screen_.SETCOLOR(); }
  // Returns the current colour string, then sets `colour` when it is a text.
  std::string SETCOLOR(const Value& colour) { return screen_.SETCOLOR(colour); }
  const ColourSlots& slots() const { return screen_.slots(); }
  // The attribute in which text is written now.
  std::uint8_t attribute() const { return screen_.attribute(); }
  // The attribute of the standard pair.
  std::uint8_t standard_attribute() const { return screen_.standard_attribute(); }
  // Collects pending keys, blanks the screen in the current attribute, cursor to (0, 0).
  void clear_screen();
  // Draws a frame outline in the current attribute, always on the screen.
  void draw_frame(int top, int left, int bottom, int right, FrameStyle style) {
    screen_.draw_frame(top, left, bottom, right, style);
  }
  // The saved screen region of a rectangle, coordinates adjusted into the screen.
  std::string SAVESCREEN(const Value& top = {}, const Value& left = {}, const Value& bottom = {},
                         const Value& right = {}) {
    return screen_.SAVESCREEN(top, left, bottom, right);
  }
  // Hides and shows the cursor.
  void hide_cursor() { screen_.hide_cursor(); }
  void show_cursor() { screen_.show_cursor(); }
  bool cursor_visible() const { return screen_.cursor_visible(); }
  // The cursor position.
  int row() const { return screen_.row(); }
  int col() const { return screen_.col(); }

  // ---- Output (output.h)

  // Moves the cursor, or positions the printer while output goes there.
  void position(int row, int col) { output_.position(row, col); }
  // Writes a value at the cursor, with a picture unless it is empty.
  void write(const Value& value, std::string_view picture = {}) { output_.write(value, picture); }
  // position() then write().
  void write_at(int row, int col, const Value& value, std::string_view picture = {}) {
    output_.write_at(row, col, value, picture);
  }
  // position() then write() of a text.
  void write_text(int row, int col, std::string_view text) {
    output_.write_at(row, col, Value{std::string(text)});
  }
  // Blanks from the cursor to the end of its row; nothing while routed to the printer.
  void clear_to_eol() { output_.clear_to_eol(); }

  // ---- Entry fields (entry_fields.h)

  // Creates a field at the cursor (one column on) and shows it.
  void create_field(FieldVar var, std::string picture, Validity valid = {}) {
    fields_.create_field(var, std::move(picture), std::move(valid));
  }
  // Runs the edit of all pending fields; leaves the cursor at (23, 0).
  void edit_fields() { fields_.edit_fields(); }
  // Empties the pending-field list.
  void discard_fields() { fields_.discard_fields(); }
  bool insert_mode() const { return fields_.insert_mode(); }

  // ---- Keyboard (keyboard.h)

  // The next keystroke; waits at most `seconds` when positive, else without limit.
  // Returns 0 when the time ran out.
  int INKEY(double seconds = 0);
  // The last key taken from the keyboard.
  int LASTKEY() const { return keyboard_.LASTKEY(); }
  // Discards waiting keystrokes and makes room for n.
  void set_typeahead_capacity(int n) { keyboard_.set_typeahead_capacity(n); }
  int typeahead_capacity() const { return keyboard_.typeahead_capacity(); }
  std::size_t keys_waiting() const { return keyboard_.keys_waiting(); }
  // Collects keystrokes waiting at the keyboard into the type-ahead buffer.
  void poll_keyboard() { keyboard_.poll(); }

  // ---- Printer (printer_routing.h)

  // True exactly when the printer status byte is 90h.
  bool ISPRINTER() { return printer_.ISPRINTER(); }
  void route_to_printer() { printer_.route_to_printer(); }
  void route_to_screen() { printer_.route_to_screen(); }
  bool routed_to_printer() const { return printer_.routed_to_printer(); }
  int printer_row() const { return printer_.printer_row(); }
  int printer_col() const { return printer_.printer_col(); }
  // Sends FF CR; always to the printer.
  void eject() { printer_.eject(); }

  // ---- Waiting and presentation

  // Shows the cell buffer and cursor on the display.
  void present() { screen_.present(); }
  // An animation pause of `passes` passes of `per_pass` each: collects keys, shows
  // the screen when enough time has built up, lets the time pass.
  void pause(int passes, std::chrono::nanoseconds per_pass);
  // Shows the screen and lets the pause time built up pass. An animation ends
  // with it, so that the rest of its pauses, too short for a frame of its own,
  // passes too and it keeps its length.
  void finish_pause();
  // Called on every pause with its number of passes (tests record frames with it).
  void set_pause_observer(std::function<void(int passes)> observer) {
    pause_observer_ = std::move(observer);
  }

  // ---- Prompts

  // Clears row 0, shows `message` at (0, 0) and "Retry? (Y/N)" at (0, 65), and waits
  // for Y or N. Returns after clearing row 0 again on Y; throws ProgramEnd on N.
  void retry_prompt(std::string_view message);

  platform::Files& files() { return platform_.files; }
  platform::Clock& clock() { return platform_.clock; }

 private:
  platform::Platform& platform_;
  Screen screen_;
  Keyboard keyboard_;
  PrinterRouting printer_;
  Output output_;
  EntryFields fields_;

  std::chrono::nanoseconds owed_pause_{0};
  std::function<void(int)> pause_observer_;
};

}  // namespace ira::console
