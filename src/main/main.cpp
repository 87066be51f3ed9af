// ira60: the retirement-savings calculator on the user's terminal, and its
// command line for scripts.
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iostream>
#include <optional>
#include <string>

#include "console/console.h"
#include "main/command_line.h"
#include "main/program.h"
#include "main/scripted.h"
#include "platform/posix/posix_platform.h"
#include "platform/posix/stream_printer.h"
#include "platform/quoting.h"
#include "platform/terminal/terminal.h"
#include "screenlib/library.h"

namespace {

using ira::main::CommandLine;
using ira::platform::quoted_text;
namespace posix = ira::platform::posix;

// The printer value in force and where it came from: the option, then the variable.
struct PrinterValue {
  std::string value;
  std::string source;  // empty when neither names one
};

PrinterValue printer_value(const std::optional<std::string>& option) {
  const std::string variable(posix::kPrinterVariable);
  if (option) return {*option, "the --printer option"};
  if (const char* value = std::getenv(variable.c_str()); value != nullptr && *value != '\0')
    return {value, "the " + variable + " environment variable"};
  return {};
}

// --check-printer: which printer, why, and whether it is ready.
int check_printer(const std::optional<std::string>& option) {
  const PrinterValue value = printer_value(option);
  posix::PrinterChoice choice = posix::choose_printer(value.value);
  // The printer value, paths, the spooler's and the loader's messages come from
  // outside: quoted, they cannot drive the terminal.
  std::cout << "Printer: " << quoted_text(choice.target) << "\n";
  if (!value.value.empty())
    std::cout << "Chosen by: " << value.source << "\n";
  else
    std::cout << "Chosen by: the default ("
              << (value.source.empty() ? "neither --printer nor IRA60_PRINTER names a printer"
                                       : "--printer is empty")
              << "): " << quoted_text(choice.why) << "\n";
  const std::uint8_t status = choice.printer->status();
  char hex[8];
  std::snprintf(hex, sizeof hex, "%02Xh", status);
  if (status == 0x90) {
    std::cout << "Status: ready (" << hex << ")\n";
    return 0;
  }
  const std::string reason = choice.printer->not_ready_reason();
  std::cout << "Status: not ready (" << hex << ")"
            << (reason.empty() ? std::string() : ": " + quoted_text(reason)) << "\n";
  return 1;
}

// --report: the printed report's bytes on standard output.
int report(const ira::main::Inputs& inputs) {
  std::cout.flush();
  posix::StreamPrinter printer(STDOUT_FILENO);
  if (ira::main::print_report(inputs, printer)) return 0;
  // A reader that stopped reading (`| head`) wanted no more: no message for that.
  if (printer.last_error() != EPIPE)
    std::cerr << "ira60: the report could not be written to standard output: "
              << std::strerror(printer.last_error()) << "\n";
  return 1;
}

// The calculator on the terminal.
int calculator(const std::optional<std::string>& option) {
  posix::MonotonicClock clock;
  posix::PosixFiles files;
  const auto printer = posix::make_printer(printer_value(option).value);
  // The terminal is given back when `terminal` goes out of scope, whichever way
  // the program ends; signals and uncaught exceptions are handled inside.
  ira::platform::terminal::Terminal terminal(clock);
  // The terminal times the animation pauses too, reading what is typed meanwhile.
  ira::platform::Platform platform{terminal, terminal, terminal, *printer, files};
  ira::console::Console console(platform);
  ira::screenlib::Library library(console);
  ira::main::Program program(console, [&library] { return library.P_READY(); });
  try {
    program.run();
    // The exit's cleared screen is shown before the terminal is given back: where
    // there is no alternate screen to leave, it is what stays.
    console.present();
  } catch (const ira::console::ProgramEnd&) {
    // The user ended the program at a retry prompt.
  }
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  const ira::main::ParsedCommandLine parsed = ira::main::parse_command_line(argc, argv);
  if (!parsed.problem.empty()) {
    std::cerr << "ira60: " << quoted_text(parsed.problem) << "\n" << ira::main::kUsage;
    return 2;
  }
  const CommandLine& line = parsed.line;
  switch (line.mode) {
    case CommandLine::Mode::kHelp:
      std::cout << ira::main::kHelp;
      return 0;
    case CommandLine::Mode::kVersion:
      std::cout << "ira60 " << IRA60_VERSION << "\n";
      return 0;
    case CommandLine::Mode::kCheckPrinter:
      return check_printer(line.printer);
    case CommandLine::Mode::kTotal:
      if (std::cout << ira::main::total_text(line.inputs) << "\n" << std::flush) return 0;
      std::cerr << "ira60: the total could not be written to standard output\n";
      return 1;
    case CommandLine::Mode::kReport:
      return report(line.inputs);
    case CommandLine::Mode::kScreen:
      break;
  }
  return calculator(line.printer);
}
