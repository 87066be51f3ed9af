// The PDF printer as a module that the printer mapping loads only when a "pdf"
// printer is used, so that the program starts without cairo and its dependencies.
#include "platform/printers/pdf/pdf_module.h"

#include "platform/printers/pdf/paper.h"
#include "platform/printers/pdf/pdf_printer.h"

extern "C" {

IRA60_EXPORT_INTERFACE_VERSION

__attribute__((visibility("default"))) ira60_printer* ira60_pdf_printer(
    const char* path, const ira60_printer_ops** ops) {
  using namespace ira::platform::printers;
  *ops = printer_ops();
  try {
    return printer_handle(new pdf::PdfPrinter(path, pdf::system_paper()));
  } catch (...) {
    return nullptr;
  }
}

}  // extern "C"
