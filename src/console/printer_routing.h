#pragma once

#include <string_view>

#include "console/printer_channel.h"
#include "platform/api.h"
#include "platform/platform.h"

// Routing of positioned output to the printer.
IRA60_API_BEGIN
namespace ira::console {

class TypeAhead;
class Presenter;
class RetryPrompt;

// The printer row and column, the bytes that move the print head, the eject, and
// the printer-failure prompt. While the printer is slow it keeps collecting keys
// and shows the screen.
class PrinterRouting {
 public:
  PrinterRouting(platform::Platform& platform, TypeAhead& type_ahead, Presenter& presenter,
                 RetryPrompt& retry);
  // One routing per console: it holds the open job.
  PrinterRouting(const PrinterRouting&) = delete;
  PrinterRouting& operator=(const PrinterRouting&) = delete;

  // True exactly when the printer status byte is 90h.
  bool ISPRINTER();
  // Sends positioned output to the printer, starting a job when none is open.
  void route_to_printer();
  // Sends positioned output to the screen again, ending the open job.
  void route_to_screen();
  bool routed_to_printer() const { return to_printer_; }
  // Line feeds since the last eject, and characters since the last carriage return.
  int printer_row() const { return printer_row_; }
  int printer_col() const { return printer_col_; }
  // Sends FF CR; always to the printer.
  void eject();
  // Moves the print head to (row, col) with CR LF, CR and blanks, ejecting first
  // when the row lies above the current one.
  void position_printer(int row, int col);
  // Sends text at the print head and moves the printer column past it.
  void print(std::string_view text);
  // Output goes to the screen from now on, without ending the job (a failure prompt).
  void drop_to_screen() { to_printer_ = false; }

 private:
  void send_to_printer(std::string_view bytes);

  platform::Platform& platform_;
  bool to_printer_ = false;
  bool job_open_ = false;
  int printer_row_ = 0, printer_col_ = 0;
  PrinterChannel channel_;
};

}  // namespace ira::console
IRA60_API_END
