// The spooler printer as a module that the printer mapping loads only when a
// spooler queue is used, so that the program starts without the spooler's client
// library and its dependencies.
#include "platform/printers/spooler/spooler_module.h"

#include <algorithm>
#include <cstring>

#include "platform/printers/spooler/cups_printer.h"

extern "C" {

IRA60_EXPORT_INTERFACE_VERSION

__attribute__((visibility("default"))) ira60_printer* ira60_spooler_printer(
    const char* queue, int raw, const ira60_printer_ops** ops) {
  using namespace ira::platform::printers;
  *ops = printer_ops();
  try {
    return printer_handle(new CupsPrinter(queue, raw ? CupsFormat::kRaw : CupsFormat::kText));
  } catch (...) {
    return nullptr;
  }
}

__attribute__((visibility("default"))) int ira60_spooler_default(char* name, std::size_t size,
                                                                 const char** named_by) {
  using namespace ira::platform::printers;
  *named_by = "";
  if (size > 0) name[0] = '\0';
  try {
    const DefaultDestination found = cups_default_destination();
    if (!found.answered) return kSpoolerNoAnswer;
    if (found.name.empty()) return kSpoolerNoDefault;
    if (size > 0) {
      const std::size_t n = std::min(found.name.size(), size - 1);
      std::memcpy(name, found.name.data(), n);
      name[n] = '\0';
    }
    *named_by = found.named_by == "LPDEST"    ? "LPDEST"
                : found.named_by == "PRINTER" ? "PRINTER"
                                              : "";
    return kSpoolerHasDefault;
  } catch (...) {
    return kSpoolerNoAnswer;
  }
}

}  // extern "C"
