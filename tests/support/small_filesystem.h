#pragma once

#include <sys/mount.h>

#include <cerrno>
#include <filesystem>
#include <string>

namespace ira::testing {

// A tmpfs of its own of `size` ("256k"), mounted at `path` (made when missing) and
// unmounted at the end; mounting needs root, and error() says why it failed.
class SmallFilesystem {
 public:
  SmallFilesystem(const std::string& path, const char* size) : path_(path) {
    std::filesystem::create_directory(path_);
    const std::string options = std::string("size=") + size + ",mode=0755";
    if (::mount("tmpfs", path_.c_str(), "tmpfs", 0, options.c_str()) == 0)
      mounted_ = true;
    else
      error_ = errno;
  }
  ~SmallFilesystem() {
    if (mounted_) ::umount2(path_.c_str(), MNT_DETACH);
  }
  SmallFilesystem(const SmallFilesystem&) = delete;
  SmallFilesystem& operator=(const SmallFilesystem&) = delete;

  bool mounted() const { return mounted_; }
  int error() const { return error_; }

 private:
  std::string path_;
  bool mounted_ = false;
  int error_ = 0;
};

}  // namespace ira::testing
