#pragma once

#include <sys/mman.h>
#include <unistd.h>

#include <cerrno>
#include <cstddef>
#include <string>

// A file in memory one process writes what it found into and another reads back:
// a child and its printer, a module and its caller.
namespace ira::platform::printers::pdf {

class MemoryFile {
 public:
  MemoryFile() : fd_(::memfd_create("ira60-pdf-tail", MFD_CLOEXEC)) {}
  ~MemoryFile() {
    if (fd_ >= 0) ::close(fd_);
  }
  MemoryFile(const MemoryFile&) = delete;
  MemoryFile& operator=(const MemoryFile&) = delete;

  // -1 when none could be made: then nothing is kept.
  int fd() const { return fd_; }

  // What was written into it; empty when it is larger than kLargest.
  std::string contents() const {
    std::string out;
    char buf[65536];
    for (off_t at = 0; fd_ >= 0 && out.size() < kLargest;) {
      const ssize_t n = ::pread(fd_, buf, sizeof buf, at);
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0) break;
      out.append(buf, static_cast<std::size_t>(n));
      at += n;
    }
    return out.size() < kLargest ? out : std::string();
  }

  static constexpr std::size_t kLargest = std::size_t{8} << 20;

 private:
  int fd_;
};

}  // namespace ira::platform::printers::pdf
