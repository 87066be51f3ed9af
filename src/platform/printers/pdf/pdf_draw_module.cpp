// The PDF drawing module: a job's pages drawn with cairo and added to the
// document from what a reading found of it, in the child process that prints it.
#include "platform/printers/pdf/pdf_draw_module.h"

#include <cerrno>
#include <new>
#include <optional>
#include <string>
#include <vector>

#include "platform/printers/pdf/line_form.h"
#include "platform/printers/pdf/paper.h"
#include "platform/printers/pdf/pdf_document.h"
#include "platform/printers/pdf/pdf_module_support.h"
#include "platform/printers/pdf/pdf_tray.h"
#include "platform/printers/pdf/pdf_update.h"

// The header states this status as a macro and the module's code as a constant; changing one alone
// stops the build.
static_assert(IRA60_PDF_OUT_OF_MEMORY_STATUS ==
              ira::platform::printers::pdf::kModuleOutOfMemoryStatus);

extern "C" {

__attribute__((visibility("default"))) int ira60_interface_version() {
  return IRA60_PDF_DRAW_INTERFACE_VERSION;
}

__attribute__((visibility("default"))) int ira60_pdf_print_job(
    const char* path, const std::uint8_t* job, std::size_t size, double width, double height,
    const char* tail, std::size_t tail_size, ira60_pdf_reader reader, int note_fd, int tail_fd) {
  using namespace ira::platform::printers::pdf;
  // Set before anything here allocates, so that a failed allocation ends the process with the
  // promised status instead of unwinding into the catch below.
  std::set_new_handler(module_out_of_memory);
  try {
    // The form's geometry and the drawing take the same paper, so its lines and columns fit the
    // sheet.
    const Paper paper{"", width, height, {}};
    LineForm form(form_geometry(paper));
    form.start_job();
    form.feed({job, size});
    const std::string pages = draw_document(form.pages(), paper);
    // Even a job without pages draws a glyph page and a blank one, so an empty string can only
    // mean that cairo failed.
    if (pages.empty()) return EIO;
    const std::optional<DocumentTail> known =
        tail_size > 0 ? tail_from_bytes({tail, tail_size}) : std::nullopt;
    DocumentTail after;
    // Without a usable tail this passes null, leaving the document to `reader`.
    const int error =
        append_to_document(path, pages, note_fd, known ? &*known : nullptr, reader, &after);
    if (error == 0 && after.size > 0) put_tail(tail_fd, after);
    return error;
  } catch (...) {
    // No exception may cross the C interface; whatever was thrown is reported as ENOMEM.
    return ENOMEM;
  }
}

__attribute__((visibility("default"))) std::size_t ira60_pdf_font_in_use(char* text,
                                                                         std::size_t size) {
  using namespace ira::platform::printers::pdf;
  // Building the name allocates strings, so this too can throw.
  try {
    return copy_out(font_in_use(), text, size);
  } catch (...) {
    return copy_out("", text, size);
  }
}

}  // extern "C"
