#pragma once

#include "platform/platform.h"

// The entry points of the spooler module. The printer is created and destroyed
// inside the module (its destructor is virtual); only plain values cross over.
extern "C" {
// A printer for a spooler queue (the default destination when `queue` is empty),
// sending plain text, or the bytes unchanged when `raw` is not 0.
ira::platform::Printer* ira60_spooler_printer(const char* queue, int raw);
// 1 when the spooler answers and has a default destination for this user.
int ira60_spooler_has_default();
}

namespace ira::platform::posix {
inline constexpr const char* kSpoolerModuleFile = "libira60_spooler.so";
}
