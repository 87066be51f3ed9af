// Routing of positioned output to the printer: the printer row and column, the
// bytes that move the print head, the eject, and the printer-failure prompt.
#include "console/printer_routing.h"

#include <string>

#include "console/presenter.h"
#include "console/retry_prompt.h"
#include "console/type_ahead.h"
#include "platform/pc_status.h"

namespace ira::console {

namespace {

// The printer-failure prompt names the running routine: while the report prints,
// the main program, line 0.
constexpr std::string_view kReportRoutine = "IRA60";
constexpr int kReportLine = 0;

// The printer-failure prompt; returns on Y, throws ProgramEnd on N, after the
// printer has taken back what it can of the job given up.
void ask_retry(RetryPrompt& retry, platform::Printer& printer) {
  try {
    retry.ask(kReportRoutine, kReportLine, "printer not ready");
  } catch (const ProgramEnd&) {
    printer.abandon_job();
    throw;
  }
}

// While it waits for the printer, the channel keeps collecting keys and shows
// the screen. The prompt is shown on the screen and leaves the routing as it
// was, so a retry and the rest of the report go to the printer.
PrinterChannel::Hooks channel_hooks(TypeAhead& type_ahead, Presenter& presenter, RetryPrompt& retry,
                                    platform::Printer& printer) {
  return {[&type_ahead] { type_ahead.poll(); }, [&presenter] { presenter.present(); },
          [&retry, &printer] { ask_retry(retry, printer); }};
}

}  // namespace

PrinterRouting::PrinterRouting(platform::Platform& platform, TypeAhead& type_ahead,
                               Presenter& presenter, RetryPrompt& retry)
    : platform_(platform),
      channel_(platform.printer, platform.clock,
               channel_hooks(type_ahead, presenter, retry, platform.printer)) {}

bool PrinterRouting::ISPRINTER() {
  return platform_.printer.status() == platform::kPcReady;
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
  channel_.end_job();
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

void PrinterRouting::print(std::string_view text) {
  printer_col_ += static_cast<int>(text.size());
  send_to_printer(text);
}

}  // namespace ira::console
