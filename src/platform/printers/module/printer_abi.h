#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>

#include "platform/platform.h"

// The values of the interface's three-way results, plain ints across it.
namespace ira::platform::printers {
// What a module's write() tells in *result.
inline constexpr int kAbiWriteOk = 0;      // all well
inline constexpr int kAbiWriteAgain = 1;   // try the rest later
inline constexpr int kAbiWriteFailed = 2;  // the printer failed
// What a module's end_job_within() returns.
inline constexpr int kAbiJobFailed = 0;   // failed: calling again retries the job
inline constexpr int kAbiJobDone = 1;     // the job was ended
inline constexpr int kAbiJobWorking = 2;  // still at work: calling again goes on waiting
}  // namespace ira::platform::printers

// The plain C interface between the program and its printer modules. Each side
// keeps its C++ runtime inside, linked in and hidden, so nothing of C++ crosses:
// a module's printer is an opaque handle, driven through a table of C functions.
extern "C" {

// The version of this interface, which every module exports next to its entry
// points. The program asks it before anything else and uses a module only when it
// tells IRA60_PRINTER_INTERFACE_VERSION: a table of operations of another shape
// would be called wrongly.
#define IRA60_PRINTER_INTERFACE_VERSION 4
int ira60_interface_version();
// Defines a module's export of the interface version, inside its extern "C" block.
#define IRA60_EXPORT_INTERFACE_VERSION                                   \
  __attribute__((visibility("default"))) int ira60_interface_version() { \
    return IRA60_PRINTER_INTERFACE_VERSION;                              \
  }

struct ira60_printer;

struct ira60_printer_ops {
  // The PC printer status byte.
  std::uint8_t (*status)(ira60_printer* printer);
  void (*begin_job)(ira60_printer* printer);
  // Bytes accepted from the start; *result is kAbiWriteOk, kAbiWriteAgain or
  // kAbiWriteFailed.
  std::size_t (*write)(ira60_printer* printer, const std::uint8_t* bytes, std::size_t size,
                       int* result);
  // 1 when the job was ended, 0 when that failed (calling again retries it).
  int (*end_job)(ira60_printer* printer);
  // Copies why the printer is not ready, NUL-ended and cut to `size`; returns the
  // length of the whole reason.
  std::size_t (*not_ready_reason)(ira60_printer* printer, char* text, std::size_t size);
  // The printer's note, copied as not_ready_reason is.
  std::size_t (*note)(ira60_printer* printer, char* text, std::size_t size);
  void (*destroy)(ira60_printer* printer);
  // Ends the job waiting `milliseconds` at most: kAbiJobDone, kAbiJobFailed or
  // kAbiJobWorking.
  int (*end_job_within)(ira60_printer* printer, int milliseconds);
};

}  // extern "C"

namespace ira::platform::printers {

// Module side: the handle and operations of a printer made inside the module.
ira60_printer* printer_handle(Printer* printer);
const ira60_printer_ops* printer_ops();

// Program side: a Printer that drives a module's printer and destroys it at the
// end; nullptr when the module gave none.
std::unique_ptr<Printer> adopt_module_printer(const ira60_printer_ops* ops, ira60_printer* printer);

}  // namespace ira::platform::printers
