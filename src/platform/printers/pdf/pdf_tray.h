#pragma once

#include <chrono>
#include <string>
#include <string_view>

#include "platform/printers/pdf/document_path.h"
#include "platform/printers/pdf/pdf_update.h"

// The document at a path as an output tray: each job's pages added at its end.
namespace ira::platform::printers::pdf {

// The longest wait for the lock on a document's directory: as long as the
// console waits for a stalled printer.
inline constexpr std::chrono::seconds kLockWait{5};

// Adds the pages of `job` (a whole PDF document) at the end of the document at the
// path, or makes it the document when there is none. Under an advisory lock on the
// document's directory (waited for kLockWait at most; while it waits, a line of
// lock_held_problem() goes to `note_fd` unless it is -1), the new document is written to an unnamed
// file in that directory (a named temporary file where the file system has none), made to keep the
// old document's permissions and group (0666 less the umask for a new one), synced and then put in
// the old one's place, so that the path always holds a whole document. Returns 0, or the errno of
// the failure: EINVAL when what is at the path is not a document that can be read, ENOMEM when it
// is too big to read, E2BIG when it is larger than kLargestDocumentBytes, EACCES for a link not
// followed, EWOULDBLOCK when another process kept the lock, ENAMETOOLONG when no
// free temporary name was found; on failure the path is unchanged. The pages are
// added from `tail`, what a reading or the last update found of the document;
// when there is a document that it is not of (or no tail), `reader` reads it
// under the lock (EINVAL when it cannot take pages; ESTALE without a reader). The
// new document's tail goes to `after` when it is given.
using DocumentReader = std::size_t (*)(const char* path, char* text, std::size_t size, int tail_fd);
int append_to_document(const std::string& path, std::string_view job, int note_fd = -1,
                       const DocumentTail* tail = nullptr, DocumentReader reader = nullptr,
                       DocumentTail* after = nullptr);

// The document at a path as read to see whether pages can be added to it.
struct DocumentBytes {
  bool exists = false;  // there is a file at the path
  std::string bytes;
  DocumentStamp stamp;
};

// Reads the document at `path` into `out`: empty, or why it is not one to read
// (a link not followed, not a regular file, larger than kLargestDocumentBytes,
// unreadable, too big for the memory allowed). Nothing there is no problem.
std::string read_document_file(const std::string& path, DocumentBytes& out);

// Writes the tail to `fd` (nothing when it is -1) for the printer to keep; a tail
// that cannot be written is only not kept, and the next job reads the document.
void put_tail(int fd, const DocumentTail& tail);

// The umask of the process, read from /proc/self/status without changing it.
unsigned process_umask();

}  // namespace ira::platform::printers::pdf
