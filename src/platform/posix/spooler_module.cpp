// The spooler printer as a module that the printer mapping loads only when a
// spooler queue is used, so that the program starts without the spooler's client
// library and its dependencies.
#include "platform/posix/spooler_module.h"
#include "platform/posix/cups_printer.h"

extern "C" {

__attribute__((visibility("default"))) ira::platform::Printer* ira60_spooler_printer(
    const char* queue, int raw) {
  return new ira::platform::posix::CupsPrinter(
      queue,
      raw ? ira::platform::posix::CupsFormat::kRaw : ira::platform::posix::CupsFormat::kText);
}

__attribute__((visibility("default"))) int ira60_spooler_has_default() {
  return ira::platform::posix::cups_default_destination() ? 1 : 0;
}

}  // extern "C"
