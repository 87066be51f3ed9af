#pragma once

#include <sys/stat.h>

#include <cstdint>
#include <string>

namespace ira::platform::printers::pdf {

// A document larger than this is never read: this printer's own documents stay far
// below it, and reading a planted one would take the machine's memory.
inline constexpr std::uint64_t kLargestDocumentBytes = std::uint64_t{64} << 20;

// A document file as stat() sees it: while a file has the same stamp, what a
// reading of it found still holds.
struct DocumentStamp {
  std::uint64_t device = 0, inode = 0, size = 0;
  std::int64_t mtime_ns = 0, ctime_ns = 0;
  bool operator==(const DocumentStamp&) const = default;
};

DocumentStamp stamp_of(const struct stat& st);

// Where the document at a path is written.
struct DocumentFile {
  std::string file;     // the path, or the final target of the symbolic links at it
  std::string problem;  // why a link at the path is not followed; empty when all is well
};

// The file the document at `path` is written to. A symbolic link is followed as
// the kernel follows one with its protection for shared directories: in a sticky
// directory that everyone may write, only a link of the user's own or of the
// directory's owner; another's is refused with the reason.
DocumentFile document_file(const std::string& path);

// The reasons the reading of a document and the printer give, in one wording.
std::string too_large_problem(const std::string& path);
std::string not_a_document_problem(const std::string& path);
std::string too_big_to_read_problem(const std::string& path);
std::string lock_held_problem(const std::string& dir);

// The directory a path is in: "." for a bare name.
std::string directory_of(const std::string& path);

}  // namespace ira::platform::printers::pdf
