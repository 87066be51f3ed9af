#pragma once

#include <string>
#include <string_view>

#include "platform/printers/pdf/pdf_update.h"

// Reading a document that pages are to be added to, with qpdf: in the process
// that checks a document, never in the one that draws a job.
namespace ira::platform::printers::pdf {

// Whether pages can be added to the document `bytes` by with_pages_added: read
// only as far as that takes (its cross-reference sections, trailer, page tree's
// root and what its last page uses) and every object's frame checked from the
// bytes, not parsed object by object; not encrypted, and read without a warning.
// Its tail (but its stamp) goes to `tail` when it can and `tail` is given.
// Throws std::bad_alloc when reading it needs more memory than the process may
// take.
bool can_take_pages(std::string_view bytes, DocumentTail* tail = nullptr);

// Why the pages of a job cannot be added to what is at the path (a link not
// followed, not a regular file, larger than kLargestDocumentBytes, not a PDF
// document that can be read, too big to read in the memory allowed); empty when
// they can, or when there is nothing there yet. The tail of a document pages can
// be added to, with the stamp of the file read, goes to `tail` when it is given.
std::string document_problem(const std::string& path, DocumentTail* tail = nullptr);

}  // namespace ira::platform::printers::pdf
