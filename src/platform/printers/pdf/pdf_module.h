#pragma once

#include "platform/platform.h"

// The entry point of the PDF printer module. The printer is created and destroyed
// inside the module (its destructor is virtual); only plain values cross over.
extern "C" {
// A printer writing a PDF document to `path`, on the system's paper size.
ira::platform::Printer* ira60_pdf_printer(const char* path);
}

namespace ira::platform::pdf {
inline constexpr const char* kPdfModuleFile = "libira60_pdf.so";
// The document IRA60_PRINTER=pdf writes, in the current directory.
inline constexpr const char* kDefaultDocument = "ira60-report.pdf";
}  // namespace ira::platform::pdf
