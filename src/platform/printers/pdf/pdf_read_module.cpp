// The PDF reading module: a document read with qpdf as far as adding pages to it
// takes, in the child process that checks it.
#include "platform/printers/pdf/pdf_read_module.h"

#include <new>
#include <string>

#include "platform/printers/pdf/pdf_module_support.h"
#include "platform/printers/pdf/pdf_reading.h"
#include "platform/printers/pdf/pdf_tray.h"

extern "C" {

__attribute__((visibility("default"))) int ira60_interface_version() {
  return IRA60_PDF_READ_INTERFACE_VERSION;
}

__attribute__((visibility("default"))) std::size_t ira60_pdf_document_problem(const char* path,
                                                                              char* text,
                                                                              std::size_t size,
                                                                              int tail_fd) {
  using namespace ira::platform::printers::pdf;
  std::set_new_handler(module_out_of_memory);
  try {
    DocumentTail tail;
    const std::string problem = document_problem(path, &tail);
    if (problem.empty() && tail.size > 0) put_tail(tail_fd, tail);
    return copy_out(problem, text, size);
  } catch (...) {
    return copy_out("the document cannot be read", text, size);
  }
}

}  // extern "C"
