// The library's printer readiness check: the message box until the printer is
// ready or the user gives up.
#include "screenlib/library.h"

namespace ira::screenlib {

bool Library::P_READY() {
  if (console_.printer().ISPRINTER()) return true;
  while (!console_.printer().ISPRINTER()) {
    // Keys typed meanwhile wait in the type-ahead buffer.
    console_.type_ahead().poll();
    MSG("Printer apparantly not ready", "Press a key when printer is ready",
        "Or press ESCAPE to abort");
    // The key is looked at before the printer is tested again.
    if (console_.type_ahead().LASTKEY() == console::key::kEscape) return false;
  }
  return true;
}

}  // namespace ira::screenlib
