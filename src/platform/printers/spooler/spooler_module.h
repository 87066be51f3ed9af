#pragma once

#include "platform/printers/module/printer_abi.h"

// The entry points of the spooler module. The printer is made, driven and
// destroyed inside the module, through its C operations; only plain values cross.
extern "C" {
// A printer for a spooler queue (the default destination when `queue` is empty),
// sending plain text, or the bytes unchanged when `raw` is not 0; its operations
// in *ops.
ira60_printer* ira60_spooler_printer(const char* queue, int raw, const ira60_printer_ops** ops);
// The spooler's default destination for this user: kSpoolerNoAnswer when the
// spooler does not answer, kSpoolerNoDefault when it answers and has none,
// kSpoolerHasDefault when there is one (named by LPDEST or PRINTER, or the
// spooler's own, whether it exists or not). Its name is copied into `name`,
// NUL-ended and cut to `size`; *named_by is "LPDEST", "PRINTER" or "".
int ira60_spooler_default(char* name, std::size_t size, const char** named_by);
}

namespace ira::platform::printers {
inline constexpr const char* kSpoolerModuleFile = "libira60_spooler.so";
// What ira60_spooler_default() returns, a plain int across the interface.
inline constexpr int kSpoolerNoAnswer = 0;
inline constexpr int kSpoolerNoDefault = 1;
inline constexpr int kSpoolerHasDefault = 2;
}  // namespace ira::platform::printers
