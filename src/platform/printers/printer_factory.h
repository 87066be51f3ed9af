#pragma once

// The printer a printer value names (a path, a device, "cups:QUEUE", "pdf:PATH",
// empty for the system's default), as the Platform's printer:
//   auto printer = ira::platform::printers::make_printer(value);
// choose_printer() also says what it prints to and why, for a check of the printer.

#include <array>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "platform/api.h"
#include "platform/platform.h"

IRA60_API_BEGIN
namespace ira::platform::printers {

// The device the first parallel printer is when nothing else is named.
inline constexpr std::string_view kDefaultPrinterDevice = "/dev/lp0";

// The environment variable that names the printer.
inline constexpr std::string_view kPrinterVariable = "IRA60_PRINTER";

// The printer value in force and where it came from: the --printer option when
// it was given, else IRA60_PRINTER when it is set and not empty.
struct PrinterValue {
  std::string value;
  std::string source;  // "the --printer option", "the IRA60_PRINTER environment
                       // variable"; empty when neither names one
};
PrinterValue printer_value(const std::optional<std::string>& option);

// One kind of printer that a printer value names: a row of the table that the
// factory, the typo check, the help and the manual page read.
struct PrinterKind {
  // The word before the first ':' that names the kind, matched in any case;
  // empty for the kind of every value that names no other: a path.
  std::string_view keyword;
  // The forms of the value, as the help lists them ("cups", "cups:QUEUE").
  std::array<std::string_view, 2> forms;
  // What the value names, parsed: the queue, the document, the path.
  std::string (*target)(std::string_view name);
  // The printer for a target, made now.
  std::unique_ptr<Printer> (*make)(const std::string& target);
  // What the printer prints to, for --check-printer.
  std::string (*describe)(const std::string& target);
  // Made when first used rather than at once, so that nothing is asked of a
  // spooler (and no module is loaded) unless the user prints.
  bool made_when_used;
};

// Every kind, in the order the help lists them; the path comes first.
std::span<const PrinterKind> printer_kinds();

// The kind that `name` (not empty) names: the one whose keyword is the part of
// `name` before its first ':', else the path.
const PrinterKind& printer_kind(std::string_view name);

// Every form of every kind for the help, joined: "a file or device path, cups,
// ..., pdf or pdf:PATH".
std::string printer_forms_text();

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

}  // namespace ira::platform::printers
IRA60_API_END
