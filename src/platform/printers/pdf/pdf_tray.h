#pragma once

#include <string>
#include <string_view>

#include "platform/printers/pdf/document_path.h"

// The document at a path as an output tray: each job's pages added at its end.
namespace ira::platform::printers::pdf {

// Why the pages of a job cannot be added to what is at the path (not a regular
// file, not a PDF document that can be read); empty when they can, or when there
// is nothing there yet.
std::string document_problem(const std::string& path);

// Adds the pages of `job` (a whole PDF document) at the end of the document at the
// path, or makes it the document when there is none. Under an advisory lock on the
// document's directory, the new document is written to an unnamed file in that
// directory (a named temporary file where the file system has none), made to keep
// the old document's permissions and group (0666 less the umask for a new one),
// synced and then put in the old one's place, so that the path always holds a
// whole document. Returns 0, or the errno of the failure (EINVAL when what is at
// the path is not a document that can be read); on failure the path is unchanged.
int append_to_document(const std::string& path, std::string_view job);

// The umask of the process, read from /proc/self/status without changing it.
unsigned process_umask();

}  // namespace ira::platform::printers::pdf
