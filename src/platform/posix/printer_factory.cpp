// Mapping the first parallel printer to a device, a file or a spooler queue.
#include "platform/posix/printer_factory.h"

#include <cstdlib>
#include <string>

#include "platform/posix/path_printer.h"
#include "platform/posix/pc_status.h"
#if IRA60_HAVE_CUPS
#include "platform/posix/cups_printer.h"
#endif

namespace ira::platform::posix {

namespace {

constexpr std::string_view kEnvironmentVariable = "IRA60_PRINTER";
constexpr std::string_view kCups = "cups";
constexpr std::string_view kCupsRaw = "cups-raw";

#if !IRA60_HAVE_CUPS
// A spooler queue in a build without the spooler: a printer that is never ready.
class NoSpoolerPrinter final : public Printer {
 public:
  std::uint8_t status() override { return kPcNoPrinter; }
  PrinterWrite write(std::span<const std::uint8_t>) override {
    return {0, PrinterWrite::Status::kFailed};
  }
  bool end_job() override { return true; }
};
#endif

std::unique_ptr<Printer> spooler_printer([[maybe_unused]] const SpoolerTarget& target) {
#if IRA60_HAVE_CUPS
  return std::make_unique<CupsPrinter>(target.queue,
                                       target.raw ? CupsFormat::kRaw : CupsFormat::kText);
#else
  return std::make_unique<NoSpoolerPrinter>();
#endif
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

std::unique_ptr<Printer> make_printer(std::string_view name) {
  if (name.empty()) {
#if IRA60_HAVE_CUPS
    if (cups_default_destination()) return spooler_printer(SpoolerTarget{});
#endif
    return std::make_unique<PathPrinter>(std::string(kDefaultPrinterDevice), false);
  }
  if (const std::optional<SpoolerTarget> target = spooler_target(name)) {
    return spooler_printer(*target);
  }
  return std::make_unique<PathPrinter>(std::string(name), creates_missing(name));
}

std::unique_ptr<Printer> make_printer_from_environment() {
  const char* value = std::getenv(std::string(kEnvironmentVariable).c_str());
  return make_printer(value != nullptr ? std::string_view(value) : std::string_view());
}

}  // namespace ira::platform::posix
