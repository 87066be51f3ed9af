// Mapping the first parallel printer to a device, a file or a spooler queue.
#include "platform/posix/printer_factory.h"

#include <cstdlib>
#include <string>
#include <vector>

#include <dlfcn.h>
#include <limits.h>
#include <unistd.h>

#include <functional>

#include "platform/posix/path_printer.h"
#include "platform/posix/pc_status.h"
#include "platform/posix/spooler_module.h"
#include "platform/printers/pdf/pdf_module.h"

namespace ira::platform::posix {

namespace {

constexpr std::string_view kEnvironmentVariable = "IRA60_PRINTER";
constexpr std::string_view kCups = "cups";
constexpr std::string_view kCupsRaw = "cups-raw";
constexpr std::string_view kPdf = "pdf";

// A printer whose module is missing (a spooler queue, a PDF document): never ready.
class NoSpoolerPrinter final : public Printer {
 public:
  std::uint8_t status() override { return kPcNoPrinter; }
  PrinterWrite write(std::span<const std::uint8_t>) override {
    return {0, PrinterWrite::Status::kFailed};
  }
  bool end_job() override { return true; }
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

 private:
  Printer& get() {
    if (!printer_) printer_ = choose_();
    return *printer_;
  }
  std::function<std::unique_ptr<Printer>()> choose_;
  std::unique_ptr<Printer> printer_;
};

// The spooler module's entry points, loaded once; nullptr when it is not there.
struct SpoolerModule {
  decltype(&ira60_spooler_printer) make;
  decltype(&ira60_spooler_has_default) has_default;
};

const SpoolerModule* load_spooler_module() {
  std::vector<std::string> places;
#ifdef IRA60_SPOOLER_MODULE
  places.emplace_back(IRA60_SPOOLER_MODULE);  // where the build put it
#endif
  char exe[PATH_MAX];
  const ssize_t n = ::readlink("/proc/self/exe", exe, sizeof exe - 1);
  if (n > 0) {
    std::string dir(exe, static_cast<std::size_t>(n));
    dir.resize(dir.rfind('/') + 1);
    places.push_back(dir + kSpoolerModuleFile);  // beside the program
  }
  for (const std::string& place : places) {
    void* handle = ::dlopen(place.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (handle == nullptr) continue;
    auto* make = reinterpret_cast<decltype(&ira60_spooler_printer)>(
        ::dlsym(handle, "ira60_spooler_printer"));
    auto* has_default = reinterpret_cast<decltype(&ira60_spooler_has_default)>(
        ::dlsym(handle, "ira60_spooler_has_default"));
    if (make != nullptr && has_default != nullptr) return new SpoolerModule{make, has_default};
    ::dlclose(handle);
  }
  return nullptr;
}

const SpoolerModule* spooler_module() {
  static const SpoolerModule* const module = load_spooler_module();
  return module;
}

std::unique_ptr<Printer> spooler_printer(const SpoolerTarget& target) {
  if (const SpoolerModule* module = spooler_module())
    return std::unique_ptr<Printer>(module->make(target.queue.c_str(), target.raw ? 1 : 0));
  return std::make_unique<NoSpoolerPrinter>();
}

// The PDF printer module's entry point, loaded once; nullptr when it is not there.
decltype(&ira60_pdf_printer) load_pdf_module() {
  std::vector<std::string> places;
#ifdef IRA60_PDF_MODULE
  places.emplace_back(IRA60_PDF_MODULE);  // where the build put it
#endif
  char exe[PATH_MAX];
  const ssize_t n = ::readlink("/proc/self/exe", exe, sizeof exe - 1);
  if (n > 0) {
    std::string dir(exe, static_cast<std::size_t>(n));
    dir.resize(dir.rfind('/') + 1);
    places.push_back(dir + pdf::kPdfModuleFile);  // beside the program
  }
  for (const std::string& place : places) {
    void* handle = ::dlopen(place.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (handle == nullptr) continue;
    if (auto* make =
            reinterpret_cast<decltype(&ira60_pdf_printer)>(::dlsym(handle, "ira60_pdf_printer")))
      return make;
    ::dlclose(handle);
  }
  return nullptr;
}

std::unique_ptr<Printer> pdf_printer(const std::string& path) {
  static const auto make = load_pdf_module();
  if (make != nullptr) return std::unique_ptr<Printer>(make(path.c_str()));
  return std::make_unique<NoSpoolerPrinter>();  // never ready, as a missing spooler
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
      const SpoolerModule* module = spooler_module();
      if (module != nullptr && module->has_default() != 0) return spooler_printer(SpoolerTarget{});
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

std::unique_ptr<Printer> make_printer_from_environment() {
  const char* value = std::getenv(std::string(kEnvironmentVariable).c_str());
  return make_printer(value != nullptr ? std::string_view(value) : std::string_view());
}

}  // namespace ira::platform::posix
