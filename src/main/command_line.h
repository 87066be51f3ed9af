#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "main/inputs.h"
#include "main/table_options.h"

// The program's command line.
namespace ira::main {

// What the command line asks for.
struct CommandLine {
  enum class Mode { kScreen, kHelp, kVersion, kCheckPrinter, kTotal, kReport, kPrint, kTable };
  Mode mode = Mode::kScreen;
  TableFormat table = TableFormat::kCsv;  // for kTable
  std::optional<std::string> chart;       // --chart: a picture of the projection is drawn too
  std::optional<std::string> printer;     // --printer, over IRA60_PRINTER
  Inputs inputs;                          // for kTotal, kReport, kPrint and kTable
};

// The command line, or the one-line problem with it.
struct ParsedCommandLine {
  CommandLine line;
  std::string problem;  // empty when the command line is sound
};

// Reads the arguments with getopt_long; refuses unknown arguments, missing values,
// an option given twice and values the entry fields could not hold.
ParsedCommandLine parse_command_line(int argc, char** argv);

// The short usage, for the message about a wrong command line.
extern const std::string_view kUsage;
// The whole help of --help, its list of printers from the printer kinds.
const std::string& help_text();

}  // namespace ira::main
