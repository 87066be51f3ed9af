#pragma once

#include <string>

namespace ira::platform::printers::pdf {

// The file the document is written to: the path, or the final target of the
// symbolic links at the path.
std::string document_file(const std::string& path);

// The directory a path is in: "." for a bare name.
std::string directory_of(const std::string& path);

}  // namespace ira::platform::printers::pdf
