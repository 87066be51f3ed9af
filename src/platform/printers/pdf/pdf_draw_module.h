#pragma once

#include <cstddef>
#include <cstdint>

// The entry points of the PDF drawing module: cairo and the pages' update, loaded
// only in the child process that prints a job, never in the program itself and
// never with the reading module. Only plain values cross.
extern "C" {
// The version of this interface, which the module exports as
// ira60_interface_version(); nothing else of a module that tells another is called.
#define IRA60_PDF_DRAW_INTERFACE_VERSION 5
// The exit status the entry points end their process with at the first allocation
// that fails (the process's limit on its memory reached).
#define IRA60_PDF_OUT_OF_MEMORY_STATUS 254
// How the document at `path` is read when nothing known of it fits: why pages
// cannot be added to it (copied NUL-ended and cut to `size`), its length, 0 when
// they can, and then its tail goes to `tail_fd`; as the reading module's
// ira60_pdf_document_problem.
typedef std::size_t (*ira60_pdf_reader)(const char* path, char* text, std::size_t size,
                                        int tail_fd);
// Draws the job's bytes as line-printer pages on a sheet of `width` x `height`
// points and adds them to the document at `path`; 0 or the errno of the failure
// (as append_to_document gives it). `tail` (`tail_size` bytes) is what a reading
// or the last job found of the document; when a document is there that it is not
// of, `reader` (unless null, and then ESTALE) reads it under the directory's lock.
// What holds it up goes to `note_fd` as lines; the new document's tail to
// `tail_fd` unless it is -1.
int ira60_pdf_print_job(const char* path, const std::uint8_t* job, std::size_t size, double width,
                        double height, const char* tail, std::size_t tail_size,
                        ira60_pdf_reader reader, int note_fd, int tail_fd);
// The font the pages are drawn in when DejaVu Sans Mono cannot be opened, copied
// NUL-ended and cut to `size`; the length of the whole text (0 when it can).
std::size_t ira60_pdf_font_in_use(char* text, std::size_t size);
}

namespace ira::platform::printers::pdf {
inline constexpr const char* kPdfDrawModuleFile = "libira60_pdf_draw.so";
}  // namespace ira::platform::printers::pdf
