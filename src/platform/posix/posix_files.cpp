// Reading files of the current directory.
#include "platform/posix/posix_files.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <vector>

namespace ira::platform::posix {

namespace {

constexpr std::size_t kChunk = std::size_t{64} * 1024;

// The code for a name that exists but is no regular file.
int not_regular_error(mode_t mode) {
  return S_ISDIR(mode) ? EISDIR : ENXIO;
}

}  // namespace

bool PosixFiles::exists(const std::string& name) {
  struct stat st {};
  return ::stat(name.c_str(), &st) == 0;
}

ReadResult PosixFiles::read_all(const std::string& name, std::size_t limit) {
  // Looked at before the open, so that opening never touches a device (a tape
  // rewinds, a terminal is taken over); O_NONBLOCK covers a pipe swapped in
  // between, and the type is checked again on what was opened.
  struct stat st {};
  if (::stat(name.c_str(), &st) < 0) return errno;
  if (!S_ISREG(st.st_mode)) return not_regular_error(st.st_mode);
  const int fd = ::open(name.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
  if (fd < 0) return errno;
  int error = 0;
  if (fstat(fd, &st) < 0) {
    error = errno;
  } else if (!S_ISREG(st.st_mode)) {
    error = not_regular_error(st.st_mode);
  }
  if (error != 0) {
    ::close(fd);
    return error;
  }
  // Grown by what was read, never by the size the file claims: files under
  // /proc claim 0 and have bytes, a sparse file claims more than memory holds.
  std::vector<std::uint8_t> bytes;
  while (bytes.size() < limit) {
    const std::size_t used = bytes.size();
    const std::size_t want = std::min(kChunk, limit - used);
    bytes.resize(used + want);
    const ssize_t n = ::read(fd, bytes.data() + used, want);
    if (n < 0 && errno == EINTR) {
      bytes.resize(used);
      continue;
    }
    bytes.resize(used + (n > 0 ? static_cast<std::size_t>(n) : 0));
    if (n <= 0) break;
  }
  ::close(fd);
  return bytes;
}

}  // namespace ira::platform::posix
