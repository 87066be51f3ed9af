#pragma once

#include <cstddef>
#include <cstdint>
#include <span>

namespace ira::platform::printers {

// What a descriptor that cannot take more right now makes write_descriptor() do.
enum class WhenBlocked {
  kWait,    // wait until it takes more (and write again when interrupted)
  kReturn,  // return what went so far: the caller tries again later
};

// How writing to a descriptor ended.
struct DescriptorWrite {
  enum class End {
    kAll,      // every byte went
    kBlocked,  // the descriptor would block or the write was interrupted (kReturn only)
    kError,    // a write failed, or took nothing without saying why
  };
  std::size_t written = 0;
  End end = End::kAll;
  int error = 0;  // for kError: the errno, EIO when the write gave none
};

// Writes `bytes` to `fd` until all went, it fails, or (kReturn) it would block.
// A file-size limit fails the write (EFBIG) rather than ending the program; a
// SIGPIPE is the caller's to keep away.
DescriptorWrite write_descriptor(int fd, std::span<const std::uint8_t> bytes, WhenBlocked blocked);

}  // namespace ira::platform::printers
