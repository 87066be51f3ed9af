#pragma once

#include <chrono>
#include <optional>
#include <string>
#include <string_view>

#include "platform/printers/pdf/document_path.h"
#include "platform/printers/pdf/pdf_update.h"

// The document at a path as an output tray: each job's pages added at its end.
namespace ira::platform::printers::pdf {

// The longest wait for the lock on a document's directory: as long as the
// console waits for a stalled printer.
inline constexpr std::chrono::seconds kLockWait{5};

// Why the pages of a job cannot be added to what is at the path (a link not
// followed, not a regular file, larger than kLargestDocumentBytes, not a PDF
// document that can be read, too big to read in the memory allowed); empty when
// they can, or when there is nothing there yet. The tail of a document pages can
// be added to goes to `tail` when it is given.
std::string document_problem(const std::string& path, DocumentTail* tail = nullptr);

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
// free temporary name was found; on failure the path is unchanged. While the old
// document still has the stamp `known`, a reading or the last update found it
// good: its objects' frames are not checked again, and with its `tail` it is not
// read at all. The new document's tail goes to `after` when it is given.
int append_to_document(const std::string& path, std::string_view job, int note_fd = -1,
                       const std::optional<DocumentStamp>& known = std::nullopt,
                       const DocumentTail* tail = nullptr, DocumentTail* after = nullptr);

// Writes the tail to `fd` (nothing when it is -1) for the printer to keep; a tail
// that cannot be written is only not kept, and the next job reads the document.
void put_tail(int fd, const DocumentTail& tail);

// The umask of the process, read from /proc/self/status without changing it.
unsigned process_umask();

}  // namespace ira::platform::printers::pdf
