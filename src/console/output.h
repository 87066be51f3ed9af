#pragma once

#include <string>
#include <string_view>

#include "console/value.h"
#include "platform/api.h"

// Positioned output: the cursor position, writing values with or without a
// picture, clearing to the end of a row; on the screen or, while routed there,
// on the printer.
IRA60_API_BEGIN
namespace ira::console {

class PrinterRouting;
class Screen;

class Output {
 public:
  Output(Screen& screen, PrinterRouting& printer);

  // Moves the cursor, or positions the printer while output goes there.
  void position(int row, int col);
  // Writes a value at the cursor, with a picture unless it is empty.
  void write(const Value& value, std::string_view picture = {});
  // position() then write().
  void write_at(int row, int col, const Value& value, std::string_view picture = {});
  // position() then write() of a text.
  void write_text(int row, int col, std::string_view text);
  // Blanks from the cursor to the end of its row; nothing while routed to the printer.
  void clear_to_eol();

 private:
  Screen& screen_;
  PrinterRouting& printer_;
};

}  // namespace ira::console
IRA60_API_END
