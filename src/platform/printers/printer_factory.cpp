// Mapping the first parallel printer to a device, a file or a spooler queue.
#include "platform/printers/printer_factory.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <cstdlib>
#include <string>
#include <utility>
#include <vector>

#include "platform/pc_status.h"
#include "platform/printers/file/path_printer.h"
#include "platform/printers/lazy_printer.h"
#include "platform/printers/module/module_loader.h"
#include "platform/printers/pdf/pdf_module.h"
#include "platform/printers/spooler/spooler_module.h"

namespace ira::platform::printers {

namespace {

constexpr std::string_view kCups = "cups";
constexpr std::string_view kCupsRaw = "cups-raw";
constexpr std::string_view kPdf = "pdf";

std::string lower(std::string_view text) {
  std::string out(text);
  for (char& c : out) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return out;
}

// The keyword part of a printer value: up to its first ':', lower case.
std::string keyword_of(std::string_view name) {
  return lower(name.substr(0, name.find(':')));
}

// What follows the keyword and its ':' ("Q" of "cups:Q"); empty without a ':'.
std::string rest_of(std::string_view name) {
  const std::size_t colon = name.find(':');
  return colon == std::string_view::npos ? std::string() : std::string(name.substr(colon + 1));
}

// The number of single-character insertions, deletions, substitutions and swaps
// of neighbours that turn `a` into `b`.
std::size_t edit_distance(std::string_view a, std::string_view b) {
  std::vector<std::vector<std::size_t>> d(a.size() + 1, std::vector<std::size_t>(b.size() + 1));
  for (std::size_t i = 0; i <= a.size(); ++i) d[i][0] = i;
  for (std::size_t j = 0; j <= b.size(); ++j) d[0][j] = j;
  for (std::size_t i = 1; i <= a.size(); ++i) {
    for (std::size_t j = 1; j <= b.size(); ++j) {
      const std::size_t change = a[i - 1] == b[j - 1] ? 0 : 1;
      d[i][j] = std::min({d[i - 1][j] + 1, d[i][j - 1] + 1, d[i - 1][j - 1] + change});
      if (i > 1 && j > 1 && a[i - 1] == b[j - 2] && a[i - 2] == b[j - 1])
        d[i][j] = std::min(d[i][j], d[i - 2][j - 2] + 1);
    }
  }
  return d[a.size()][b.size()];
}

// The keyword that a value not naming one was probably meant to be; empty when
// it looks like no keyword. Only a bare word before the first ':' can be a typo:
// one with a '/' in it is a path as written ("/pdf", "./cup:s").
std::string_view meant_keyword(std::string_view name) {
  if (name.substr(0, name.find(':')).find('/') != std::string_view::npos) return {};
  const std::string word = keyword_of(name);
  for (const PrinterKind& kind : printer_kinds())
    if (!kind.keyword.empty() && edit_distance(word, kind.keyword) == 1) return kind.keyword;
  return {};
}

// A value that is a keyword with a typo: never ready, and says what was meant.
class MisspeltPrinter final : public Printer {
 public:
  MisspeltPrinter(std::string_view name, std::string_view meant)
      : reason_("\"" + std::string(name) + "\" is no printer: did you mean " + std::string(meant) +
                std::string(name.substr(std::min(name.find(':'), name.size()))) + "? (./" +
                std::string(name) + " for a file of that name)") {}
  std::uint8_t status() override { return kPcNoPrinter; }
  PrinterWrite write(std::span<const std::uint8_t>) override {
    return {0, PrinterWrite::Status::kFailed};
  }
  std::string not_ready_reason() override { return reason_; }

 private:
  std::string reason_;
};

// A printer whose module is missing (a spooler queue, a PDF document): never
// ready, and says why.
class MissingModulePrinter final : public Printer {
 public:
  explicit MissingModulePrinter(std::string reason) : reason_(std::move(reason)) {}
  std::uint8_t status() override { return kPcNoPrinter; }
  PrinterWrite write(std::span<const std::uint8_t>) override {
    return {0, PrinterWrite::Status::kFailed};
  }
  bool end_job() override { return true; }
  std::string not_ready_reason() override { return reason_; }

 private:
  std::string reason_;
};

// The spooler module's entry points, loaded once; `make` is nullptr when the
// module is not there, and `problem` says why.
struct SpoolerModule {
  decltype(&ira60_spooler_printer) make = nullptr;
  decltype(&ira60_spooler_default) find_default = nullptr;
  std::string problem;
};

SpoolerModule load_spooler_module() {
  const LoadedModule module = load_module(kSpoolerModuleFile, IRA60_PRINTER_INTERFACE_VERSION,
                                          {"ira60_spooler_printer", "ira60_spooler_default"});
  SpoolerModule spooler;
  if (!module.loaded()) {
    spooler.problem = module.problem;
    return spooler;
  }
  spooler.make = reinterpret_cast<decltype(&ira60_spooler_printer)>(module.entry_points[0]);
  spooler.find_default = reinterpret_cast<decltype(&ira60_spooler_default)>(module.entry_points[1]);
  return spooler;
}

// The spooler's default destination, as the module finds it.
struct SpoolerDefault {
  enum class Found {
    kNoAnswer,  // the spooler did not answer, or there is no module
    kNone,      // it answered and has none
    kNamed,     // `name` is the default
  };
  Found found = Found::kNoAnswer;
  std::string name;
  std::string named_by;
};

SpoolerDefault spooler_default(const SpoolerModule& module) {
  SpoolerDefault result;
  if (module.find_default == nullptr) return result;
  char name[512];
  const char* named_by = "";
  switch (module.find_default(name, sizeof name, &named_by)) {
    case kSpoolerHasDefault:
      result.found = SpoolerDefault::Found::kNamed;
      result.name = name;
      result.named_by = named_by != nullptr ? named_by : "";
      break;
    case kSpoolerNoDefault:
      result.found = SpoolerDefault::Found::kNone;
      break;
    default:
      break;
  }
  return result;
}

// The printer a module made, or, when it made none, one that is never ready.
std::unique_ptr<Printer> made_printer(const ira60_printer_ops* ops, ira60_printer* made,
                                      const char* module_name) {
  if (auto printer = adopt_module_printer(ops, made)) return printer;
  return std::make_unique<MissingModulePrinter>(std::string("the ") + module_name +
                                                " module could not make a printer");
}

const SpoolerModule& spooler_module() {
  static const SpoolerModule module = load_spooler_module();
  return module;
}

std::unique_ptr<Printer> spooler_printer(const SpoolerTarget& target) {
  const SpoolerModule& module = spooler_module();
  if (module.make != nullptr) {
    const ira60_printer_ops* ops = nullptr;
    ira60_printer* made = module.make(target.queue.c_str(), target.raw ? 1 : 0, &ops);
    return made_printer(ops, made, "spooler");
  }
  return std::make_unique<MissingModulePrinter>("printing through the spooler needs its module: " +
                                                module.problem);
}

// The PDF printer module's entry point, loaded once; `make` is nullptr when the
// module is not there, and `problem` says why.
struct PdfModule {
  decltype(&ira60_pdf_printer) make = nullptr;
  std::string problem;
};

PdfModule load_pdf_module() {
  const LoadedModule module =
      load_module(pdf::kPdfModuleFile, IRA60_PRINTER_INTERFACE_VERSION, {"ira60_pdf_printer"});
  if (!module.loaded()) return {nullptr, module.problem};
  return {reinterpret_cast<decltype(&ira60_pdf_printer)>(module.entry_points[0]), {}};
}

std::unique_ptr<Printer> pdf_printer(const std::string& path) {
  static const PdfModule module = load_pdf_module();
  if (module.make != nullptr) {
    const ira60_printer_ops* ops = nullptr;
    ira60_printer* made = module.make(path.c_str(), &ops);
    return made_printer(ops, made, "PDF");
  }
  return std::make_unique<MissingModulePrinter>("printing to PDF needs its module: " +
                                                module.problem);
}

// Device nodes are made by the system, never by the program: a missing one is a
// printer that is not there, not a file to create.
bool creates_missing(std::string_view path) {
  return !path.starts_with("/dev/");
}

// The kinds' parts: what a value names, the printer for it, and in words what
// it prints to.

std::string whole_value(std::string_view name) {
  return std::string(name);
}

std::unique_ptr<Printer> path_printer(const std::string& path) {
  if (const std::string_view meant = meant_keyword(path); !meant.empty())
    return std::make_unique<MisspeltPrinter>(path, meant);
  return std::make_unique<PathPrinter>(path, creates_missing(path));
}

std::string path_words(const std::string& path) {
  if (path.find('/') == std::string::npos && meant_keyword(path).empty())
    return "a file in the current directory, ./" + path + " (appended)";
  return path;
}

std::string spooler_words(const std::string& queue, bool raw) {
  return (queue.empty() ? std::string("the spooler's default destination")
                        : "the spooler queue \"" + queue + "\"") +
         (raw ? ", the bytes unchanged" : ", as plain text");
}

std::unique_ptr<Printer> text_queue_printer(const std::string& queue) {
  return spooler_printer(SpoolerTarget{queue, false});
}

std::string text_queue_words(const std::string& queue) {
  return spooler_words(queue, false);
}

std::unique_ptr<Printer> raw_queue_printer(const std::string& queue) {
  return spooler_printer(SpoolerTarget{queue, true});
}

std::string raw_queue_words(const std::string& queue) {
  return spooler_words(queue, true);
}

std::string document_of(std::string_view name) {
  const std::string rest = rest_of(name);
  return rest.empty() ? std::string(pdf::kDefaultDocument) : rest;
}

std::string document_words(const std::string& path) {
  return "a PDF document, " + path;
}

// The printer kinds. Adding one is a row here, its folder and its tests.
constexpr std::array<PrinterKind, 4> kKinds = {{
    {{}, {"a file or device path", {}}, whole_value, path_printer, path_words, false},
    {kCups, {"cups", "cups:QUEUE"}, rest_of, text_queue_printer, text_queue_words, true},
    {kCupsRaw, {"cups-raw", "cups-raw:QUEUE"}, rest_of, raw_queue_printer, raw_queue_words, true},
    {kPdf, {"pdf", "pdf:PATH"}, document_of, pdf_printer, document_words, true},
}};

// Nothing named: the spooler's default destination when a spooler answers and
// has one, else /dev/lp0.
std::unique_ptr<Printer> default_printer() {
  if (spooler_default(spooler_module()).found == SpoolerDefault::Found::kNamed)
    return spooler_printer(SpoolerTarget{});
  return std::make_unique<PathPrinter>(std::string(kDefaultPrinterDevice), false);
}

// The default printer chosen now, with why it was taken.
PrinterChoice default_choice() {
  PrinterChoice choice;
  const SpoolerModule& module = spooler_module();
  if (const SpoolerDefault found = spooler_default(module);
      found.found == SpoolerDefault::Found::kNamed) {
    choice.printer = spooler_printer(SpoolerTarget{});
    choice.target = "the spooler's default destination \"" + found.name + "\", as plain text";
    choice.why = found.named_by.empty()
                     ? "the spooler has a default destination"
                     : "the " + found.named_by + " environment variable names the destination";
    return choice;
  }
  const std::string device(kDefaultPrinterDevice);
  if (module.make == nullptr) {
    choice.why = device + ", as the spooler cannot be asked: " + module.problem;
  } else {
    std::unique_ptr<Printer> spooler = spooler_printer(SpoolerTarget{});
    spooler->status();
    const std::string reason = spooler->not_ready_reason();
    choice.why = device + ", as " +
                 (reason.empty() ? std::string("the spooler has no default destination") : reason);
  }
  choice.printer = std::make_unique<PathPrinter>(device, false);
  choice.target = device;
  return choice;
}

}  // namespace

PrinterValue printer_value(const std::optional<std::string>& option) {
  const std::string variable(kPrinterVariable);
  if (option) return {*option, "the --printer option"};
  if (const char* value = std::getenv(variable.c_str()); value != nullptr && *value != '\0')
    return {value, "the " + variable + " environment variable"};
  return {};
}

std::span<const PrinterKind> printer_kinds() {
  return kKinds;
}

const PrinterKind& printer_kind(std::string_view name) {
  const std::string keyword = keyword_of(name);
  for (const PrinterKind& kind : kKinds)
    if (!kind.keyword.empty() && kind.keyword == keyword) return kind;
  return kKinds[0];
}

std::string printer_forms_text() {
  std::vector<std::string_view> forms;
  for (const PrinterKind& kind : kKinds)
    for (const std::string_view form : kind.forms)
      if (!form.empty()) forms.push_back(form);
  std::string text;
  for (std::size_t i = 0; i < forms.size(); ++i) {
    if (i > 0) text += i + 1 == forms.size() ? " or " : ", ";
    text += forms[i];
  }
  return text;
}

std::optional<SpoolerTarget> spooler_target(std::string_view name) {
  const std::string keyword = keyword_of(name);
  if (keyword != kCups && keyword != kCupsRaw) return std::nullopt;
  return SpoolerTarget{rest_of(name), keyword == kCupsRaw};
}

std::optional<std::string> pdf_target(std::string_view name) {
  if (keyword_of(name) != kPdf) return std::nullopt;
  return document_of(name);
}

std::unique_ptr<Printer> make_printer(std::string_view name) {
  if (name.empty()) return std::make_unique<LazyPrinter>(default_printer);
  const PrinterKind& kind = printer_kind(name);
  std::string target = kind.target(name);
  if (!kind.made_when_used) return kind.make(target);
  return std::make_unique<LazyPrinter>(
      [make = kind.make, target = std::move(target)] { return make(target); });
}

PrinterChoice choose_printer(std::string_view name) {
  if (name.empty()) return default_choice();
  const PrinterKind& kind = printer_kind(name);
  const std::string target = kind.target(name);
  return {kind.make(target), kind.describe(target), {}};
}

}  // namespace ira::platform::printers
