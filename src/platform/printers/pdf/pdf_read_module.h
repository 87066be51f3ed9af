#pragma once

#include <cstddef>

// The entry point of the PDF reading module: qpdf, loaded only in the child
// process that reads a document pages are to be added to, never in the program
// itself and never with the drawing module. Only plain values cross.
extern "C" {
// The version of this interface, which the module exports as
// ira60_interface_version().
#define IRA60_PDF_READ_INTERFACE_VERSION 1
// Why pages cannot be added to what is at `path`, copied NUL-ended and cut to
// `size`; the length of the whole text (0 when they can, and then what the reading
// found, the document's tail, goes to `tail_fd` unless it is -1).
std::size_t ira60_pdf_document_problem(const char* path, char* text, std::size_t size, int tail_fd);
}

namespace ira::platform::printers::pdf {
inline constexpr const char* kPdfReadModuleFile = "libira60_pdf_read.so";
}  // namespace ira::platform::printers::pdf
