#pragma once

#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "platform/platform.h"

namespace ira::platform::printers {

// The device the first parallel printer is when nothing else is named.
inline constexpr std::string_view kDefaultPrinterDevice = "/dev/lp0";

// The environment variable that names the printer.
inline constexpr std::string_view kPrinterVariable = "IRA60_PRINTER";

// A spooler queue named by a printer value.
struct SpoolerTarget {
  std::string queue;  // empty: the spooler's default destination
  bool raw = false;   // bytes unchanged rather than plain text
};

// The spooler queue that `name` names ("cups", "cups:QUEUE", "cups-raw",
// "cups-raw:QUEUE"), or std::nullopt when `name` is a path.
std::optional<SpoolerTarget> spooler_target(std::string_view name);

// The document that `name` names ("pdf" or "pdf:" for ira60-report.pdf in the
// current directory, "pdf:PATH"), or std::nullopt when `name` is no PDF printer.
std::optional<std::string> pdf_target(std::string_view name);

// The printer that a value of IRA60_PRINTER names: empty for the spooler's default
// destination when a spooler answers and has one (or LPDEST or PRINTER names
// one), else /dev/lp0; "cups..." for a spooler queue (never ready in a build
// without the spooler); "pdf..." for a PDF document (never ready in a build
// without the PDF printer), the keywords in any case; a keyword with one typo is
// never ready and says which was meant; anything else is a path. A missing path
// is created as a file by the first job, except under /dev/.
std::unique_ptr<Printer> make_printer(std::string_view name);

// A printer value resolved at once, for a check of the printer: the printer, what
// it prints to and, when nothing was named, why that printer was taken.
struct PrinterChoice {
  std::unique_ptr<Printer> printer;
  std::string target;  // "/dev/lp0", "the spooler queue \"Q\", the bytes unchanged", ...
  std::string why;     // when `name` is empty: why this one ("/dev/lp0, as the spooler ...")
};

// The printer that `name` gives, as make_printer() would print to it, chosen now.
PrinterChoice choose_printer(std::string_view name);

// The printer named by IRA60_PRINTER.
std::unique_ptr<Printer> make_printer_from_environment();

}  // namespace ira::platform::printers
