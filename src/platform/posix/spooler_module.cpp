// The spooler printer as a module that the printer mapping loads only when a
// spooler queue is used, so that the program starts without the spooler's client
// library and its dependencies.
#include "platform/posix/spooler_module.h"

#include "platform/posix/cups_printer.h"

extern "C" {

__attribute__((visibility("default"))) ira60_printer* ira60_spooler_printer(
    const char* queue, int raw, const ira60_printer_ops** ops) {
  using namespace ira::platform::posix;
  *ops = printer_ops();
  try {
    return printer_handle(new CupsPrinter(queue, raw ? CupsFormat::kRaw : CupsFormat::kText));
  } catch (...) {
    return nullptr;
  }
}

__attribute__((visibility("default"))) int ira60_spooler_has_default() {
  try {
    return ira::platform::posix::cups_default_destination() ? 1 : 0;
  } catch (...) {
    return 0;
  }
}

}  // extern "C"
