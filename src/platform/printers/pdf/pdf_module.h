#pragma once

#include "platform/printers/module/printer_abi.h"

// The entry point of the PDF printer module. The printer is made, driven and
// destroyed inside the module, through its C operations; only plain values cross.
extern "C" {
// A printer writing a PDF document to `path`, on the system's paper size; its
// operations in *ops.
ira60_printer* ira60_pdf_printer(const char* path, const ira60_printer_ops** ops);
}

namespace ira::platform::printers::pdf {
inline constexpr const char* kPdfModuleFile = "libira60_pdf.so";
// The document IRA60_PRINTER=pdf writes, in the current directory.
inline constexpr const char* kDefaultDocument = "ira60-report.pdf";
}  // namespace ira::platform::printers::pdf
