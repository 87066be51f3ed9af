// Routing of positioned output to the printer: the printer row and column, the
// bytes that move the print head, the eject, and the printer-failure prompt.
#include <span>
#include <string>

#include "console/console.h"

namespace ira::console {

namespace {

// The printer-failure prompt; while the report prints, the running routine is the
// main program, line 0.
constexpr std::string_view kPrinterFailure = "Proc IRA60 line 0, printer not ready";

// How long to let a printer that takes no bytes right now catch up before trying again.
constexpr std::chrono::milliseconds kPrinterRetryWait{10};

}  // namespace

bool Console::ISPRINTER() {
  return platform_.printer.status() == 0x90;
}

void Console::route_to_printer() {
  to_printer_ = true;
  if (!job_open_) {
    platform_.printer.begin_job();
    job_open_ = true;
  }
}

void Console::route_to_screen() {
  to_printer_ = false;
  if (!job_open_) return;
  while (!platform_.printer.end_job()) retry_prompt(kPrinterFailure);
  job_open_ = false;
}

void Console::position_printer(int row, int col) {
  std::string bytes;
  if (row < printer_row_) eject();
  while (printer_row_ < row) {
    bytes += "\r\n";
    ++printer_row_;
    printer_col_ = 0;
  }
  const int target = col + margin_;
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

void Console::eject() {
  if (!job_open_) {
    platform_.printer.begin_job();
    job_open_ = true;
  }
  std::string bytes = "\f\r";
  bytes.append(static_cast<std::size_t>(margin_), ' ');
  printer_row_ = 0;
  printer_col_ = margin_;
  send_to_printer(bytes);
}

void Console::send_to_printer(std::string_view bytes) {
  std::size_t sent = 0;
  while (sent < bytes.size()) {
    poll_keyboard();
    const auto rest =
        std::span(reinterpret_cast<const std::uint8_t*>(bytes.data()) + sent, bytes.size() - sent);
    const platform::PrinterWrite result = platform_.printer.write(rest);
    sent += std::min(result.written, rest.size());
    if (result.status == platform::PrinterWrite::Status::kFailed) {
      // The routing stays on the screen afterwards; Y sends the rest from the
      // first byte that failed.
      retry_prompt(kPrinterFailure);
    } else if (result.status == platform::PrinterWrite::Status::kAgain && result.written == 0) {
      present();
      platform_.clock.idle(kPrinterRetryWait);
    }
  }
}

}  // namespace ira::console
