#pragma once

#include <string>
#include <string_view>

#include "platform/printers/pdf/pdf_update.h"

// Reading a document by its syntax alone, as this printer writes it: classic
// cross-reference sections, no encryption, nothing in object streams. What it
// does not read so is left to the reading module.
namespace ira::platform::printers::pdf {

// The tail of the document `bytes` (but its stamp) into `tail`, when it is one
// this reading takes: its sections, trailer, page tree's root and what its last
// page uses read, every object in its frame. False when it is not, and then the
// reading module decides.
bool read_own_tail(std::string_view bytes, DocumentTail& tail);

// As the reading module's document_problem, by hand: true with the verdict in
// `problem` (empty: pages can be added, and `tail` is the document's, with the
// file's stamp) when the file could be judged so; false when the document is not
// one read_own_tail takes.
bool own_document_problem(const std::string& path, DocumentTail& tail, std::string& problem);

}  // namespace ira::platform::printers::pdf
