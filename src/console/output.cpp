// Positioned output on the screen or the printer.
#include "console/output.h"

#include "console/format.h"
#include "console/printer_routing.h"
#include "console/screen.h"

namespace ira::console {

Output::Output(Screen& screen, PrinterRouting& printer) : screen_(screen), printer_(printer) {}

void Output::position(int row, int col) {
  if (printer_.routed_to_printer()) {
    printer_.position_printer(row, col);
    return;
  }
  // A position off the screen is ignored and the cursor stays put, so the write() in write_at()
  // then starts from the old place.
  if (CellBuffer::on_screen(row, col)) screen_.move_cursor(row, col);
}

void Output::write(const Value& value, std::string_view picture) {
  // The text is built before the device is chosen, so screen and printer get the same characters
  // for a value and picture.
  const std::string text = value_with_picture(value, picture);
  if (printer_.routed_to_printer()) {
    printer_.print(text);
  } else {
    screen_.put_text(text);
  }
}

void Output::write_at(int row, int col, const Value& value, std::string_view picture) {
  position(row, col);
  write(value, picture);
}

void Output::write_text(int row, int col, std::string_view text) {
  // With no picture passed, default_text() returns the string unchanged.
  write_at(row, col, Value{std::string(text)});
}

void Output::clear_to_eol() {
  if (printer_.routed_to_printer()) return;
  CellBuffer& cells = screen_.cells();
  // Blanks take the current attribute, and cells left of the cursor keep their contents.
  for (int c = screen_.col(); c < CellBuffer::kCols; ++c)
    cells.put(screen_.row(), c, ' ', screen_.attribute());
}

}  // namespace ira::console
