// ira60: the retirement-savings calculator on the user's terminal, and its
// command line for scripts.
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>

#include "console/console.h"
#include "main/amounts.h"
#include "main/chart.h"
#include "main/command_line.h"
#include "main/headless_report.h"
#include "main/program.h"
#include "main/table.h"
#include "platform/pc_status.h"
#include "platform/posix/posix_platform.h"
#include "platform/printers/file/stream_printer.h"
#include "platform/printers/printer_factory.h"
#include "platform/quoting.h"
#include "platform/signal_end.h"
#include "platform/terminal/terminal.h"
#include "screenlib/library.h"

namespace {

using ira::main::CommandLine;
using ira::platform::quoted_text;
namespace posix = ira::platform::posix;
namespace printers = ira::platform::printers;

// Writes `text` to `stream`; false when it could not be written. Plain stdio: the
// stream library would add its locale machinery to the program's start-up and memory.
bool put(std::FILE* stream, std::string_view text) {
  return std::fwrite(text.data(), 1, text.size(), stream) == text.size();
}

// Writes `text` to standard output as a filter does: a reader that has gone ends
// the program quietly (status 141), any other failure is named with its reason.
int write_out(const std::string& text, const char* what) {
  printers::StreamPrinter out(STDOUT_FILENO);
  const auto bytes = std::span(reinterpret_cast<const std::uint8_t*>(text.data()), text.size());
  if (out.write(bytes).status == ira::platform::PrinterWrite::Status::kOk) return 0;
  if (out.last_error() == EPIPE) ira::platform::end_by_signal(SIGPIPE);
  std::fprintf(stderr, "ira60: the %s could not be written to standard output: %s\n", what,
               std::strerror(out.last_error()));
  return 1;
}

// --check-printer: which printer, why, and whether it is ready; 1 as well when
// that could not be written.
int check_printer(const std::optional<std::string>& option) {
  const printers::PrinterValue value = printers::printer_value(option);
  printers::PrinterChoice choice = printers::choose_printer(value.value);
  // The printer value, paths, the spooler's and the loader's messages come from
  // outside: quoted, they cannot drive the terminal.
  std::string said = "Printer: " + quoted_text(choice.target) + "\n";
  if (!value.value.empty())
    said += "Chosen by: " + value.source + "\n";
  else
    said += "Chosen by: the default (" +
            std::string(value.source.empty() ? "neither --printer nor IRA60_PRINTER names a printer"
                                             : "--printer is empty") +
            "): " + quoted_text(choice.why) + "\n";
  if (const std::string note = choice.printer->note(); !note.empty())
    said += "Note: " + quoted_text(note) + "\n";
  const std::uint8_t status = choice.printer->status();
  char hex[16];
  std::snprintf(hex, sizeof hex, "(status %02Xh)", status);
  if (status == ira::platform::kPcReady)
    return write_out(said + "Status: ready " + hex + "\n", "printer check");
  const std::string reason = choice.printer->not_ready_reason();
  said += "Status: not ready: " +
          (reason.empty() ? std::string("the printer says so") : quoted_text(reason)) + " " + hex +
          "\n";
  write_out(said, "printer check");
  return 1;
}

// --rate and --age: the total on standard output.
int total(const ira::main::Inputs& inputs) {
  return write_out(ira::main::total_text(inputs) + "\n", "total");
}

// --table: the report's rows as CSV or JSON on standard output.
int table(const ira::main::Inputs& inputs, ira::main::TableFormat format) {
  return write_out(format == ira::main::TableFormat::kCsv ? ira::main::table_csv(inputs)
                                                          : ira::main::table_json(inputs),
                   "table");
}

// --print: the report on the chosen printer, without the screen.
int print(const ira::main::Inputs& inputs, const std::optional<std::string>& option) {
  const printers::PrinterValue value = printers::printer_value(option);
  printers::PrinterChoice choice = printers::choose_printer(value.value);
  if (choice.printer->status() != ira::platform::kPcReady) {
    const std::string reason = choice.printer->not_ready_reason();
    put(stderr, "ira60: the printer (" + quoted_text(choice.target) + ") is not ready" +
                    (reason.empty() ? std::string() : ": " + quoted_text(reason)) + "\n");
    return 1;
  }
  if (ira::main::print_report(inputs, *choice.printer)) return 0;
  const std::string reason = choice.printer->not_ready_reason();
  put(stderr, "ira60: the report could not be printed (" + quoted_text(choice.target) + ")" +
                  (reason.empty() ? std::string() : ": " + quoted_text(reason)) + "\n");
  return 1;
}

// --report: the printed report's bytes on standard output.
int report(const ira::main::Inputs& inputs) {
  std::fflush(stdout);
  printers::StreamPrinter printer(STDOUT_FILENO);
  if (ira::main::print_report(inputs, printer)) return 0;
  // A reader that stopped reading (`| head`) wanted no more: no message for that.
  if (printer.last_error() == EPIPE) ira::platform::end_by_signal(SIGPIPE);
  std::fprintf(stderr, "ira60: the report could not be written to standard output: %s\n",
               std::strerror(printer.last_error()));
  return 1;
}

// The calculator on the terminal.
int calculator(const std::optional<std::string>& option) {
  posix::MonotonicClock clock;
  posix::PosixFiles files;
  const auto printer = printers::make_printer(printers::printer_value(option).value);
  // Nothing is written anywhere before the terminal is found usable; without
  // one the program ends with why.
  auto opening = ira::platform::terminal::open_terminal();
  if (!opening.terminal) {
    put(stderr, opening.problem + "\n");
    return 1;
  }
  // The terminal is given back when `terminal` goes out of scope, whichever way
  // the program ends; signals and uncaught exceptions are handled inside.
  ira::platform::terminal::Terminal terminal(std::move(opening.terminal), clock);
  // The terminal times the animation pauses too, reading what is typed meanwhile.
  ira::platform::Platform platform{terminal, terminal, terminal, *printer, files};
  ira::console::Console console(platform);
  ira::screenlib::Library library(console);
  ira::main::Program program(console, library);
  try {
    program.run();
  } catch (const ira::console::ProgramEnd&) {
    // The user ended the program at a retry prompt.
  }
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  const ira::main::ParsedCommandLine parsed = ira::main::parse_command_line(argc, argv);
  if (!parsed.problem.empty()) {
    put(stderr, "ira60: " + quoted_text(parsed.problem) + "\n");
    put(stderr, ira::main::kUsage);
    return 2;
  }
  const CommandLine& line = parsed.line;
  if (line.chart) {
    const std::string problem =
        ira::main::draw_chart(line.inputs, *line.chart, *ira::main::chart_format(*line.chart));
    if (!problem.empty()) {
      put(stderr, "ira60: " + quoted_text(problem) + "\n");
      return 1;
    }
  }
  switch (line.mode) {
    case CommandLine::Mode::kHelp:
      return write_out(ira::main::help_text(), "help");
    case CommandLine::Mode::kVersion:
      return write_out("ira60 " IRA60_VERSION "\n", "version");
    case CommandLine::Mode::kCheckPrinter:
      return check_printer(line.printer);
    case CommandLine::Mode::kTotal:
      return total(line.inputs);
    case CommandLine::Mode::kReport:
      return report(line.inputs);
    case CommandLine::Mode::kPrint:
      return print(line.inputs, line.printer);
    case CommandLine::Mode::kTable:
      return table(line.inputs, line.table);
    case CommandLine::Mode::kScreen:
      break;
  }
  return calculator(line.printer);
}
