// Ignoring SIGXFSZ around writes to printers and standard output.
#include "platform/printers/file/file_size_guard.h"

namespace ira::platform::printers {

FileSizeGuard::FileSizeGuard() {
  struct sigaction ignore {};
  ignore.sa_handler = SIG_IGN;
  sigemptyset(&ignore.sa_mask);
  sigaction(SIGXFSZ, &ignore, &old_);
}

FileSizeGuard::~FileSizeGuard() {
  sigaction(SIGXFSZ, &old_, nullptr);
}

}  // namespace ira::platform::printers
