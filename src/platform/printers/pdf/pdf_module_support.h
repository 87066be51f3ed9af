#pragma once

#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <string>

// What the PDF printer's drawing and reading modules share at their entry points.
namespace ira::platform::printers::pdf {

// The exit status the entry points end their process with at the first allocation
// that fails (the process's limit on its memory reached), so that the failure is
// never taken for a fault of the document.
inline constexpr int kModuleOutOfMemoryStatus = 254;

// The module's allocation failure handler: a module shares its C++ runtime with
// the libraries it loads, whose allocations fail through this runtime's handler,
// not through the one of the program that loaded it.
[[noreturn]] inline void module_out_of_memory() {
  ::_exit(kModuleOutOfMemoryStatus);
}

// `whole` copied NUL-ended and cut to `size`; the length of the whole text.
inline std::size_t copy_out(const std::string& whole, char* text, std::size_t size) {
  if (size > 0) {
    const std::size_t n = std::min(whole.size(), size - 1);
    std::memcpy(text, whole.data(), n);
    text[n] = '\0';
  }
  return whole.size();
}

}  // namespace ira::platform::printers::pdf
