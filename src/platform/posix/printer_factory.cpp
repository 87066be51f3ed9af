// Mapping the first parallel printer to a device, a file or a spooler queue.
#include "platform/posix/printer_factory.h"

#include <cstdlib>
#include <string>
#include <vector>

#include <functional>
#include <utility>

#include "platform/posix/module_loader.h"
#include "platform/posix/path_printer.h"
#include "platform/posix/pc_status.h"
#include "platform/posix/spooler_module.h"
#include "platform/printers/pdf/pdf_module.h"

namespace ira::platform::posix {

namespace {

constexpr std::string_view kCups = "cups";
constexpr std::string_view kCupsRaw = "cups-raw";
constexpr std::string_view kPdf = "pdf";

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

// A printer chosen on first use, so that nothing is asked of a spooler (and its
// library is not even loaded) unless the user prints.
class LazyPrinter final : public Printer {
 public:
  explicit LazyPrinter(std::function<std::unique_ptr<Printer>()> choose)
      : choose_(std::move(choose)) {}
  std::uint8_t status() override { return get().status(); }
  void begin_job() override { get().begin_job(); }
  PrinterWrite write(std::span<const std::uint8_t> bytes) override { return get().write(bytes); }
  bool end_job() override { return get().end_job(); }
  std::string not_ready_reason() override { return get().not_ready_reason(); }

 private:
  Printer& get() {
    if (!printer_) printer_ = choose_();
    return *printer_;
  }
  std::function<std::unique_ptr<Printer>()> choose_;
  std::unique_ptr<Printer> printer_;
};

// The spooler module's entry points, loaded once; `make` is nullptr when the
// module is not there, and `problem` says why.
struct SpoolerModule {
  decltype(&ira60_spooler_printer) make = nullptr;
  decltype(&ira60_spooler_has_default) has_default = nullptr;
  std::string problem;
};

SpoolerModule load_spooler_module() {
  const LoadedModule module =
      load_module(kSpoolerModuleFile, {"ira60_spooler_printer", "ira60_spooler_has_default"});
  SpoolerModule spooler;
  if (!module.loaded()) {
    spooler.problem = module.problem;
    return spooler;
  }
  spooler.make = reinterpret_cast<decltype(&ira60_spooler_printer)>(module.entry_points[0]);
  spooler.has_default =
      reinterpret_cast<decltype(&ira60_spooler_has_default)>(module.entry_points[1]);
  return spooler;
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
  const LoadedModule module = load_module(pdf::kPdfModuleFile, {"ira60_pdf_printer"});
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

}  // namespace

std::optional<SpoolerTarget> spooler_target(std::string_view name) {
  for (const std::string_view prefix : {kCupsRaw, kCups}) {
    if (!name.starts_with(prefix)) continue;
    const std::string_view rest = name.substr(prefix.size());
    if (rest.empty()) return SpoolerTarget{"", prefix == kCupsRaw};
    if (rest.front() == ':') return SpoolerTarget{std::string(rest.substr(1)), prefix == kCupsRaw};
  }
  return std::nullopt;
}

std::optional<std::string> pdf_target(std::string_view name) {
  if (!name.starts_with(kPdf)) return std::nullopt;
  const std::string_view rest = name.substr(kPdf.size());
  if (rest.empty() || rest == ":") return std::string(pdf::kDefaultDocument);
  if (rest.front() == ':') return std::string(rest.substr(1));
  return std::nullopt;
}

std::unique_ptr<Printer> make_printer(std::string_view name) {
  if (name.empty()) {
    return std::make_unique<LazyPrinter>([]() -> std::unique_ptr<Printer> {
      const SpoolerModule& module = spooler_module();
      if (module.has_default != nullptr && module.has_default() != 0)
        return spooler_printer(SpoolerTarget{});
      return std::make_unique<PathPrinter>(std::string(kDefaultPrinterDevice), false);
    });
  }
  if (const std::optional<SpoolerTarget> target = spooler_target(name)) {
    return std::make_unique<LazyPrinter>([target = *target] { return spooler_printer(target); });
  }
  if (std::optional<std::string> path = pdf_target(name)) {
    return std::make_unique<LazyPrinter>([path = std::move(*path)] { return pdf_printer(path); });
  }
  return std::make_unique<PathPrinter>(std::string(name), creates_missing(name));
}

PrinterChoice choose_printer(std::string_view name) {
  PrinterChoice choice;
  if (const std::optional<SpoolerTarget> target = spooler_target(name)) {
    choice.printer = spooler_printer(*target);
    choice.target = (target->queue.empty() ? std::string("the spooler's default destination")
                                           : "the spooler queue \"" + target->queue + "\"") +
                    (target->raw ? ", the bytes unchanged" : ", as plain text");
    return choice;
  }
  if (const std::optional<std::string> path = pdf_target(name)) {
    choice.printer = pdf_printer(*path);
    choice.target = "a PDF document, " + *path;
    return choice;
  }
  if (!name.empty()) {
    choice.printer = make_printer(name);
    choice.target = std::string(name);
    return choice;
  }
  // Nothing named: the spooler's default destination when there is one, as for printing.
  const SpoolerModule& module = spooler_module();
  if (module.has_default != nullptr && module.has_default() != 0) {
    choice.printer = spooler_printer(SpoolerTarget{});
    choice.target = "the spooler's default destination, as plain text";
    choice.why = "the spooler has a default destination";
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

std::unique_ptr<Printer> make_printer_from_environment() {
  const char* value = std::getenv(std::string(kPrinterVariable).c_str());
  return make_printer(value != nullptr ? std::string_view(value) : std::string_view());
}

}  // namespace ira::platform::posix
