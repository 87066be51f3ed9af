// The PDF printer as a module that the printer mapping loads only when a "pdf"
// printer is used, so that the program starts without cairo and its dependencies.
#include "platform/printers/pdf/pdf_module.h"

#include "platform/printers/pdf/paper.h"
#include "platform/printers/pdf/pdf_printer.h"

extern "C" {

__attribute__((visibility("default"))) ira::platform::Printer* ira60_pdf_printer(const char* path) {
  return new ira::platform::pdf::PdfPrinter(path, ira::platform::pdf::system_paper());
}

}  // extern "C"
