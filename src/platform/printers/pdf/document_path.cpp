// Where the document at a path really is: symbolic links followed as the kernel
// would follow them.
#include "platform/printers/pdf/document_path.h"

#include <sys/stat.h>
#include <unistd.h>

namespace ira::platform::printers::pdf {

namespace {

// Whether the link `link` in `dir` may be followed: anywhere but in a sticky
// directory that everyone may write, where it must be the user's or the
// directory owner's, so that nobody else can send the user's document elsewhere.
bool may_follow(const struct stat& link, const std::string& dir) {
  struct stat d {};
  if (::stat(dir.c_str(), &d) != 0) return false;
  const bool shared = (d.st_mode & S_ISVTX) != 0 && (d.st_mode & S_IWOTH) != 0;
  return !shared || link.st_uid == ::geteuid() || link.st_uid == d.st_uid;
}

}  // namespace

DocumentStamp stamp_of(const struct stat& st) {
  return {st.st_dev, st.st_ino, static_cast<std::uint64_t>(st.st_size),
          st.st_mtim.tv_sec * 1'000'000'000LL + st.st_mtim.tv_nsec,
          st.st_ctim.tv_sec * 1'000'000'000LL + st.st_ctim.tv_nsec};
}

// Splits off a path's directory and follows symbolic links by hand, so the result names the link's
// target even when no file exists there yet.
std::string directory_of(const std::string& path) {
  const std::size_t slash = path.rfind('/');
  if (slash == std::string::npos) return ".";
  return slash == 0 ? "/" : path.substr(0, slash);
}

DocumentFile document_file(const std::string& path) {
  DocumentFile result{path, {}};
  std::string& file = result.file;
  for (int hop = 0; hop < 40; ++hop) {
    struct stat st {};
    if (::lstat(file.c_str(), &st) != 0 || !S_ISLNK(st.st_mode)) break;
    const std::string dir = directory_of(file);
    if (!may_follow(st, dir)) {
      result.problem = file + " is a symbolic link of another user in the shared directory " + dir +
                       ", not followed";
      break;
    }
    char target[4096];
    const ssize_t n = ::readlink(file.c_str(), target, sizeof target - 1);
    if (n <= 0) break;
    const std::string link(target, static_cast<std::size_t>(n));
    file = link.starts_with('/') || file.find('/') == std::string::npos ? link : dir + "/" + link;
  }
  return result;
}

std::string too_large_problem(const std::string& path) {
  return path + " is larger than " + std::to_string(kLargestDocumentBytes >> 20) +
         " MB, more than a document of this printer ever is";
}

std::string not_a_document_problem(const std::string& path) {
  return path + " holds something other than a PDF document this printer can add pages to";
}

std::string too_big_to_read_problem(const std::string& path) {
  return path + " needs more memory to read than a document may take";
}

std::string lock_held_problem(const std::string& dir) {
  return "another process holds the lock on " + dir;
}

}  // namespace ira::platform::printers::pdf
