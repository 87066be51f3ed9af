// The document as an output tray: read with qpdf, the pages of a job added as an
// incremental update, and the whole replaced at once.
#include "platform/printers/pdf/pdf_tray.h"

#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <map>
#include <memory>
#include <new>
#include <optional>
#include <stdexcept>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "platform/printers/file/file_size_guard.h"
#include "platform/printers/pdf/memory_file.h"
#include "platform/printers/pdf/pdf_update.h"

namespace ira::platform::printers::pdf {

namespace {

// A temporary file of this printer is named ".NAME" + kTempInfix + six characters
// of kTempLetters.
constexpr std::string_view kTempInfix = ".ira60-";
constexpr std::string_view kTempLetters = "abcdefghijklmnopqrstuvwxyz0123456789";
constexpr std::size_t kTempRandomChars = 6;
// A temporary file older than this is left over from a print that was killed.
constexpr time_t kStaleSeconds = 60;
// How often the lock on the directory is tried while another process holds it.
constexpr std::chrono::milliseconds kLockRetry{20};

// A file descriptor closed at the end of its scope.
class Fd {
 public:
  explicit Fd(int fd) : fd_(fd) {}
  ~Fd() {
    if (fd_ >= 0) ::close(fd_);
  }
  Fd(const Fd&) = delete;
  Fd& operator=(const Fd&) = delete;
  int get() const { return fd_; }
  void reset(int fd) {
    if (fd_ >= 0) ::close(fd_);
    fd_ = fd;
  }
  // Closes it now; the errno of a failed close, else 0.
  int close() {
    const int fd = fd_;
    fd_ = -1;
    return ::close(fd) == 0 ? 0 : errno;
  }

 private:
  int fd_;
};

std::string base_of(const std::string& path) {
  const std::size_t slash = path.rfind('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

int write_all(int fd, const char* data, std::size_t size) {
  while (size > 0) {
    const ssize_t n = ::write(fd, data, size);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return n < 0 ? errno : EIO;
    data += n;
    size -= static_cast<std::size_t>(n);
  }
  return 0;
}

// Whether `name` is one of this printer's temporary names for `prefix`.
bool temporary_name(std::string_view name, std::string_view prefix) {
  if (!name.starts_with(prefix) || name.size() != prefix.size() + kTempRandomChars) return false;
  return name.substr(prefix.size()).find_first_not_of(kTempLetters) == std::string_view::npos;
}

// Removes this printer's temporary files for `base` in the directory that are
// older than a minute: what a print killed between naming and renaming one left.
// Only the user's own regular files go; a link or another user's file of that
// name is left where it is.
void remove_stale_temporaries(int dir_fd, const std::string& base) {
  const int fd = ::openat(dir_fd, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return;
  DIR* dir = ::fdopendir(fd);
  if (dir == nullptr) {
    ::close(fd);
    return;
  }
  const std::string prefix = "." + base + std::string(kTempInfix);
  const time_t now = ::time(nullptr);
  while (const dirent* entry = ::readdir(dir)) {
    const std::string_view name = entry->d_name;
    if (!temporary_name(name, prefix)) continue;
    struct stat st {};
    if (::fstatat(dir_fd, entry->d_name, &st, AT_SYMLINK_NOFOLLOW) == 0 && S_ISREG(st.st_mode) &&
        st.st_uid == ::geteuid() && now - st.st_mtime > kStaleSeconds)
      ::unlinkat(dir_fd, entry->d_name, 0);
  }
  ::closedir(dir);
}

bool read_file(int fd, std::string& out) {
  out.clear();
  char buf[65536];
  for (;;) {
    const ssize_t n = ::read(fd, buf, sizeof buf);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return false;
    if (n == 0) return true;
    out.append(buf, static_cast<std::size_t>(n));
  }
}

}  // namespace

void put_tail(int fd, const DocumentTail& tail) {
  if (fd < 0) return;
  const std::string bytes = tail_bytes(tail);
  static_cast<void>(write_all(fd, bytes.data(), bytes.size()));
}

unsigned process_umask() {
  std::ifstream status("/proc/self/status");
  std::string line;
  while (std::getline(status, line)) {
    if (line.starts_with("Umask:"))
      return static_cast<unsigned>(std::strtoul(line.c_str() + 6, nullptr, 8));
  }
  return 022;
}

namespace {

// The document at the path before the job is added: its bytes and status, when
// there is one.
struct OldDocument {
  bool exists = false;
  struct stat st {};
  std::string bytes;
};

// Takes the advisory lock on the directory, waiting kLockWait at most: the
// errno of a failure (EWOULDBLOCK when another process kept it), else 0. While it
// waits, `note_fd` (when not -1) is told who holds it up.
int lock_directory(int dir_fd, const std::string& dir, int note_fd) {
  const auto deadline = std::chrono::steady_clock::now() + kLockWait;
  bool told = false;
  while (::flock(dir_fd, LOCK_EX | LOCK_NB) != 0) {
    if (errno == EINTR) continue;
    if (errno != EWOULDBLOCK) return errno;
    if (std::chrono::steady_clock::now() >= deadline) return EWOULDBLOCK;
    if (!told && note_fd >= 0) {
      const std::string note = lock_held_problem(dir) + "\n";
      static_cast<void>(write_all(note_fd, note.data(), note.size()));
      told = true;
    }
    std::this_thread::sleep_for(kLockRetry);
  }
  return 0;
}

// Reads the document `base` of the directory into `old`, if there is one; the
// errno of a failure (EINVAL for something other than a regular file), else 0.
int read_old_document(int dir_fd, const std::string& base, OldDocument& old) {
  const Fd fd(
      ::openat(dir_fd, base.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK | O_NOFOLLOW));
  if (fd.get() < 0) return errno == ENOENT ? 0 : errno == ELOOP ? EINVAL : errno;
  if (::fstat(fd.get(), &old.st) != 0) return errno;
  if (!S_ISREG(old.st.st_mode)) return EINVAL;
  if (static_cast<std::uint64_t>(old.st.st_size) > kLargestDocumentBytes) return E2BIG;
  if (!read_file(fd.get(), old.bytes)) return errno;
  old.exists = true;
  return 0;
}

// Writes the whole document to the new file, gives it the mode and, where the
// user may give it, the old document's group (otherwise it keeps the user's), and
// syncs it, so that a crash after its rename leaves a whole document.
int write_new_file(int fd, std::string_view document, mode_t mode, const OldDocument& old) {
  if (const int error = write_all(fd, document.data(), document.size()); error != 0) return error;
  if (::fchmod(fd, mode) != 0) return errno;
  // EPERM: the user may not give it that group; EINVAL: the group has no number
  // in this user namespace. Either way it keeps the user's; any other failure fails.
  if (old.exists && old.st.st_gid != ::getegid() &&
      ::fchown(fd, static_cast<uid_t>(-1), old.st.st_gid) != 0 && errno != EPERM && errno != EINVAL)
    return errno;
  return ::fsync(fd) == 0 ? 0 : errno;
}

// `pattern` with its last kTempRandomChars characters drawn from the system's
// random source, so that no two runs try the same names; empty when it fails.
std::string random_name(const std::string& pattern) {
  unsigned char noise[kTempRandomChars];
  std::size_t got = 0;
  while (got < sizeof noise) {
    const ssize_t n = ::getrandom(noise + got, sizeof noise - got, 0);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return {};
    got += static_cast<std::size_t>(n);
  }
  std::string name = pattern;
  for (std::size_t i = 0; i < kTempRandomChars; ++i)
    name[name.size() - kTempRandomChars + i] = kTempLetters[noise[i] % kTempLetters.size()];
  return name;
}

// How many free temporary names are looked for before giving up.
constexpr int kTempAttempts = 100;

// Makes a name from `pattern` with `make` (which returns 0 or an errno, EEXIST
// for a name already taken) and sets `temp` to it; ENAMETOOLONG stands for no
// free name found, ENOSYS for no random source, otherwise the errno of `make`.
template <typename Make>
int take_temporary_name(const std::string& pattern, std::string& temp, Make make) {
  for (int attempt = 0; attempt < kTempAttempts; ++attempt) {
    const std::string name = random_name(pattern);
    if (name.empty()) return ENOSYS;
    const int error = make(name);
    if (error == 0) {
      temp = name;
      return 0;
    }
    if (error != EEXIST) return error;
  }
  return ENAMETOOLONG;
}

// Puts `document` in the place of `base` in the directory: written to an unnamed
// file where the file system has them, so that a print killed here leaves nothing
// behind, else to a named temporary file, then renamed over the old one. Returns
// 0 or the errno of the failure, leaving no temporary file behind.
int replace_document(int dir_fd, const std::string& dir, const std::string& base,
                     std::string_view document, const OldDocument& old) {
  const mode_t mode = old.exists ? (old.st.st_mode & 07777) : (0666 & ~process_umask());
  const std::string temp_pattern = dir + "/." + base + std::string(kTempInfix) + "XXXXXX";
  std::string temp;  // the temporary name the new document has, if any
  Fd out(::openat(dir_fd, ".", O_TMPFILE | O_WRONLY | O_CLOEXEC, mode));
  const bool unnamed = out.get() >= 0;
  if (!unnamed) {
    const int error = take_temporary_name(temp_pattern, temp, [&out](const std::string& name) {
      out.reset(::open(name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600));
      return out.get() >= 0 ? 0 : errno;
    });
    if (error != 0) return error;
  }
  int error = write_new_file(out.get(), document, mode, old);
  if (error == 0 && unnamed) {
    const std::string fd_path = "/proc/self/fd/" + std::to_string(out.get());
    // A first document takes its name at once; linkat never replaces a name, so an
    // old one is replaced by renaming a temporary name over it.
    if (!old.exists &&
        ::linkat(AT_FDCWD, fd_path.c_str(), dir_fd, base.c_str(), AT_SYMLINK_FOLLOW) == 0)
      return out.close();
    error = take_temporary_name(temp_pattern, temp, [&fd_path](const std::string& name) {
      return ::linkat(AT_FDCWD, fd_path.c_str(), AT_FDCWD, name.c_str(), AT_SYMLINK_FOLLOW) == 0
                 ? 0
                 : errno;
    });
  }
  if (const int closed = out.close(); error == 0) error = closed;
  if (error == 0 && ::renameat(AT_FDCWD, temp.c_str(), dir_fd, base.c_str()) != 0) error = errno;
  if (error != 0 && !temp.empty()) ::unlink(temp.c_str());
  return error;
}

// Reads the document at `path` with `reader` into `tail`: 0, or EINVAL (its
// reason said to `note_fd`) when pages cannot be added to it.
int read_under_lock(const std::string& path, DocumentReader reader, int note_fd,
                    std::optional<DocumentTail>& tail) {
  const MemoryFile found;
  char text[4096];
  if (reader(path.c_str(), text, sizeof text, found.fd()) > 0) {
    const std::string line = std::string(text) + "\n";
    if (note_fd >= 0) static_cast<void>(write_all(note_fd, line.data(), line.size()));
    return EINVAL;
  }
  // No tail came back (no memory file could be made): the job cannot be added.
  tail = tail_from_bytes(found.contents());
  return tail ? 0 : EIO;
}

}  // namespace

int append_to_document(const std::string& path, std::string_view job, int note_fd,
                       const DocumentTail* tail, DocumentReader reader, DocumentTail* after) {
  const FileSizeGuard file_size_guard;
  const DocumentFile where = document_file(path);
  if (!where.problem.empty()) return EACCES;
  const std::string dir = directory_of(where.file);
  const std::string base = base_of(where.file);
  const Fd dir_fd(::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (dir_fd.get() < 0) return errno;
  // One printer at a time reads, appends and replaces a document of this directory.
  if (const int error = lock_directory(dir_fd.get(), dir, note_fd); error != 0) return error;
  remove_stale_temporaries(dir_fd.get(), base);

  OldDocument old;
  if (const int error = read_old_document(dir_fd.get(), base, old); error != 0) return error;
  // A document that is not the one the tail was found in is read now, while the
  // lock keeps other printers from changing it again.
  std::optional<DocumentTail> fresh;
  if (old.exists && (tail == nullptr || tail->stamp != stamp_of(old.st))) {
    if (reader == nullptr) return ESTALE;
    if (const int error = read_under_lock(path, reader, note_fd, fresh); error != 0) return error;
    if (fresh->stamp != stamp_of(old.st)) return ESTALE;
    tail = &*fresh;
  }
  std::string joined;
  try {
    joined =
        old.exists ? with_pages_added(old.bytes, job, *tail, after) : first_document(job, after);
  } catch (const std::bad_alloc&) {
    return ENOMEM;
  } catch (...) {
    return EINVAL;
  }
  if (const int error = replace_document(dir_fd.get(), dir, base, joined, old); error != 0)
    return error;
  // The new document's stamp, taken while the lock still keeps others out.
  struct stat st {};
  if (after != nullptr) {
    if (::fstatat(dir_fd.get(), base.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0)
      after->stamp = stamp_of(st);
    else
      *after = {};
  }
  return 0;
}

std::string read_document_file(const std::string& path, DocumentBytes& out) {
  out = {};
  const DocumentFile where = document_file(path);
  if (!where.problem.empty()) return where.problem;
  // The last name is not followed again: a link put there since is not a document.
  const Fd fd(
      ::open(where.file.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK | O_NOFOLLOW));
  if (fd.get() < 0) {
    if (errno == ENOENT) return {};
    return errno == ELOOP ? path + " is not a regular file" : path + " cannot be read";
  }
  out.exists = true;
  struct stat st {};
  if (::fstat(fd.get(), &st) != 0 || !S_ISREG(st.st_mode)) return path + " is not a regular file";
  if (static_cast<std::uint64_t>(st.st_size) > kLargestDocumentBytes)
    return too_large_problem(path);
  try {
    if (!read_file(fd.get(), out.bytes)) return path + " cannot be read";
  } catch (const std::bad_alloc&) {
    return too_big_to_read_problem(path);
  }
  out.stamp = stamp_of(st);
  return {};
}

}  // namespace ira::platform::printers::pdf
