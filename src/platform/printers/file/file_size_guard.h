#pragma once

#include <signal.h>

namespace ira::platform::printers {

// Lets a write past the process's file-size limit (ulimit -f) fail with EFBIG, as
// a full disk fails with ENOSPC, instead of ending the program by SIGXFSZ: the
// signal is ignored while the guard lives, and its old action returns afterwards.
class FileSizeGuard {
 public:
  // Ignores SIGXFSZ.
  FileSizeGuard();
  // Puts the old action back.
  ~FileSizeGuard();
  FileSizeGuard(const FileSizeGuard&) = delete;
  FileSizeGuard& operator=(const FileSizeGuard&) = delete;

 private:
  struct sigaction old_ {};
};

}  // namespace ira::platform::printers
