// Routing of positioned output to the printer: the printer row and column, the
// bytes that move the print head, the eject, and the printer-failure prompt.
#include "console/printer_routing.h"

#include <string>

#include "console/console.h"

namespace ira::console {

namespace {

// The printer-failure prompt; while the report prints, the running routine is the
// main program, line 0.
constexpr std::string_view kPrinterFailure = "Proc IRA60 line 0, printer not ready";

}  // namespace

PrinterRouting::PrinterRouting(platform::Platform& platform, Console& console)
    : platform_(platform), console_(console) {}

bool PrinterRouting::ISPRINTER() {
  return platform_.printer.status() == 0x90;
}

void PrinterRouting::route_to_printer() {
  to_printer_ = true;
  if (!job_open_) {
    platform_.printer.begin_job();
    job_open_ = true;
  }
}

void PrinterRouting::route_to_screen() {
  to_printer_ = false;
  if (!job_open_) return;
  channel_.flush();
  while (!platform_.printer.end_job()) retry_prompt(kPrinterFailure);
  job_open_ = false;
}

void PrinterRouting::position_printer(int row, int col) {
  std::string bytes;
  if (row < printer_row_) eject();
  while (printer_row_ < row) {
    bytes += "\r\n";
    ++printer_row_;
    printer_col_ = 0;
  }
  const int target = col;
  if (target < printer_col_) {
    bytes += '\r';
    printer_col_ = 0;
  }
  if (printer_col_ < target) {
    bytes.append(static_cast<std::size_t>(target - printer_col_), ' ');
    printer_col_ = target;
  }
  if (!bytes.empty()) send_to_printer(bytes);
}

void PrinterRouting::eject() {
  if (!job_open_) {
    platform_.printer.begin_job();
    job_open_ = true;
  }
  printer_row_ = 0;
  printer_col_ = 0;
  // The eject goes out at once with the line it ends, whatever the routing.
  channel_.send_all("\f\r");
}

void PrinterRouting::send_to_printer(std::string_view bytes) {
  channel_.send(bytes);
}

PrinterChannel::Hooks PrinterRouting::channel_hooks() {
  return {[this] { poll_keyboard(); }, [this] { present(); },
          [this] {
            // The prompt is shown on the screen; the routing stays as it was, so a
            // retry and the rest of the report go to the printer.
            const bool to_printer = to_printer_;
            retry_prompt(kPrinterFailure);
            to_printer_ = to_printer;
          }};
}

void PrinterRouting::print(std::string_view text) {
  printer_col_ += static_cast<int>(text.size());
  send_to_printer(text);
}

void PrinterRouting::poll_keyboard() {
  console_.poll_keyboard();
}

void PrinterRouting::present() {
  console_.present();
}

void PrinterRouting::retry_prompt(std::string_view message) {
  console_.retry_prompt(message);
}

}  // namespace ira::console
