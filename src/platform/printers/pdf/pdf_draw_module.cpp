// The PDF drawing module: a job's pages drawn with cairo and added to the
// document with qpdf, in the child process that prints it.
#include "platform/printers/pdf/pdf_draw_module.h"

#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <new>
#include <optional>
#include <string>
#include <vector>

#include "platform/printers/pdf/line_form.h"
#include "platform/printers/pdf/paper.h"
#include "platform/printers/pdf/pdf_document.h"
#include "platform/printers/pdf/pdf_tray.h"

namespace {

// The module shares its C++ runtime with qpdf, whose allocations fail through this
// runtime's handler, not through the one of the program that loaded it.
[[noreturn]] void out_of_memory() {
  ::_exit(IRA60_PDF_OUT_OF_MEMORY_STATUS);
}

std::size_t copy_out(const std::string& whole, char* text, std::size_t size) {
  if (size > 0) {
    const std::size_t n = std::min(whole.size(), size - 1);
    std::memcpy(text, whole.data(), n);
    text[n] = '\0';
  }
  return whole.size();
}

}  // namespace

extern "C" {

__attribute__((visibility("default"))) int ira60_interface_version() {
  return IRA60_PDF_DRAW_INTERFACE_VERSION;
}

__attribute__((visibility("default"))) int ira60_pdf_print_job(
    const char* path, const std::uint8_t* job, std::size_t size, double width, double height,
    const ira60_pdf_document_stamp* known, const char* tail, std::size_t tail_size, int note_fd,
    int tail_fd) {
  using namespace ira::platform::printers::pdf;
  std::set_new_handler(out_of_memory);
  try {
    const Paper paper{"", width, height, {}};
    LineForm form(form_geometry(paper));
    form.start_job();
    form.feed({job, size});
    const std::string pages = draw_document(form.pages(), paper);
    if (pages.empty()) return EIO;
    std::optional<DocumentStamp> stamp;
    if (known != nullptr)
      stamp =
          DocumentStamp{known->device, known->inode, known->size, known->mtime_ns, known->ctime_ns};
    const std::optional<DocumentTail> found =
        tail_size > 0 ? tail_from_bytes({tail, tail_size}) : std::nullopt;
    DocumentTail after;
    const int error =
        append_to_document(path, pages, note_fd, stamp, found ? &*found : nullptr, &after);
    if (error == 0) put_tail(tail_fd, after);
    return error;
  } catch (...) {
    return ENOMEM;
  }
}

__attribute__((visibility("default"))) std::size_t ira60_pdf_document_problem(const char* path,
                                                                              char* text,
                                                                              std::size_t size,
                                                                              int tail_fd) {
  using namespace ira::platform::printers::pdf;
  std::set_new_handler(out_of_memory);
  try {
    DocumentTail tail;
    const std::string problem = document_problem(path, &tail);
    if (problem.empty() && tail.size > 0) put_tail(tail_fd, tail);
    return copy_out(problem, text, size);
  } catch (...) {
    return copy_out("the document cannot be read", text, size);
  }
}

__attribute__((visibility("default"))) std::size_t ira60_pdf_font_in_use(char* text,
                                                                         std::size_t size) {
  try {
    return copy_out(ira::platform::printers::pdf::font_in_use(), text, size);
  } catch (...) {
    return copy_out("", text, size);
  }
}

}  // extern "C"
