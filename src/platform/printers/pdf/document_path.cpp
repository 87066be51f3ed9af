// Where the document at a path really is: symbolic links followed.
#include "platform/printers/pdf/document_path.h"

#include <unistd.h>

namespace ira::platform::printers::pdf {

// Splits off a path's directory and follows symbolic links by hand, so the result names the link's
// target even when no file exists there yet.
std::string directory_of(const std::string& path) {
  const std::size_t slash = path.rfind('/');
  if (slash == std::string::npos) return ".";
  return slash == 0 ? "/" : path.substr(0, slash);
}

std::string document_file(const std::string& path) {
  std::string file = path;
  // The bound ends a cycle of links.
  for (int hop = 0; hop < 40; ++hop) {
    char target[4096];
    const ssize_t n = ::readlink(file.c_str(), target, sizeof target - 1);
    if (n <= 0) break;
    const std::string link(target, static_cast<std::size_t>(n));
    // A relative target counts from the link's own directory: out/a.pdf pointing to b.pdf gives
    // out/b.pdf.
    file = link.starts_with('/') || file.find('/') == std::string::npos
               ? link
               : directory_of(file) + "/" + link;
  }
  return file;
}

}  // namespace ira::platform::printers::pdf
