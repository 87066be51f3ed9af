// The module's side of the printer interface: C functions over a Printer made in
// the module. No exception leaves the module.
#include <algorithm>
#include <chrono>
#include <cstring>
#include <string>

#include "platform/pc_status.h"
#include "platform/printers/module/printer_abi.h"

namespace ira::platform::printers {
namespace {

// The handle is the Printer's own address under another type, so this cast is valid only for
// handles made by printer_handle() and not yet destroyed.
Printer* of(ira60_printer* printer) {
  return reinterpret_cast<Printer*>(printer);
}

std::uint8_t status(ira60_printer* printer) noexcept {
  try {
    return of(printer)->status();
  } catch (...) {
    // A status byte has no room for an error, so a throw is told as a missing printer.
    return kPcNoPrinter;
  }
}

// With no result to return, a throw here ends unreported.
void begin_job(ira60_printer* printer) noexcept {
  try {
    of(printer)->begin_job();
  } catch (...) {
  }
}

std::size_t write(ira60_printer* printer, const std::uint8_t* bytes, std::size_t size,
                  int* result) noexcept {
  try {
    const PrinterWrite done = of(printer)->write(std::span(bytes, size));
    *result = done.status == PrinterWrite::Status::kOk      ? kAbiWriteOk
              : done.status == PrinterWrite::Status::kAgain ? kAbiWriteAgain
                                                            : kAbiWriteFailed;
    // Never more than was offered, so the caller cannot advance past its buffer: 12 reported for
    // 10 bytes becomes 10.
    return std::min(done.written, size);
  } catch (...) {
    *result = kAbiWriteFailed;
    return 0;
  }
}

int end_job(ira60_printer* printer) noexcept {
  try {
    return of(printer)->end_job() ? 1 : 0;
  } catch (...) {
    return 0;
  }
}

int end_job_within(ira60_printer* printer, int milliseconds) noexcept {
  try {
    switch (of(printer)->end_job_within(std::chrono::milliseconds(milliseconds))) {
      case JobEnd::kDone:
        return kAbiJobDone;
      case JobEnd::kFailed:
        return kAbiJobFailed;
      case JobEnd::kWorking:
        return kAbiJobWorking;
    }
    return kAbiJobFailed;
  } catch (...) {
    return kAbiJobFailed;
  }
}

// Copies a text of the printer, NUL-ended and cut to `size`; the whole text's length.
template <std::string (Printer::*text_of)()>
std::size_t copy_text(ira60_printer* printer, char* text, std::size_t size) noexcept {
  try {
    const std::string whole = (of(printer)->*text_of)();
    if (size > 0) {
      // One byte stays for the NUL: a 10-character text with size 8 copies 7 and still returns 10,
      // which shows the cut. The check above keeps size - 1 from wrapping at 0.
      const std::size_t n = std::min(whole.size(), size - 1);
      std::memcpy(text, whole.data(), n);
      text[n] = '\0';
    }
    return whole.size();
  } catch (...) {
    // The caller gets a valid empty string even after a throw.
    if (size > 0) text[0] = '\0';
    return 0;
  }
}

void destroy(ira60_printer* printer) noexcept {
  delete of(printer);
}

// Filled by position, so the order must match ira60_printer_ops; entries of the same signature,
// such as the two texts, could be swapped without a compile error.
constexpr ira60_printer_ops kOps = {status,
                                    begin_job,
                                    write,
                                    end_job,
                                    copy_text<&Printer::not_ready_reason>,
                                    copy_text<&Printer::note>,
                                    destroy,
                                    end_job_within};

}  // namespace

// The Printer must be one that destroy() may delete.
ira60_printer* printer_handle(Printer* printer) {
  return reinterpret_cast<ira60_printer*>(printer);
}

const ira60_printer_ops* printer_ops() {
  return &kOps;
}

}  // namespace ira::platform::printers
