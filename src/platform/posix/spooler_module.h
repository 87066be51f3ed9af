#pragma once

#include "platform/posix/printer_abi.h"

// The entry points of the spooler module. The printer is made, driven and
// destroyed inside the module, through its C operations; only plain values cross.
extern "C" {
// A printer for a spooler queue (the default destination when `queue` is empty),
// sending plain text, or the bytes unchanged when `raw` is not 0; its operations
// in *ops.
ira60_printer* ira60_spooler_printer(const char* queue, int raw, const ira60_printer_ops** ops);
// 1 when the spooler answers and has a default destination for this user.
int ira60_spooler_has_default();
}

namespace ira::platform::posix {
inline constexpr const char* kSpoolerModuleFile = "libira60_spooler.so";
}
