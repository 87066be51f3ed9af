#pragma once

// The files of a program on a POSIX system: the current directory's, for the
// settings file COLORS.MEM. Put a PosixFiles in the Platform as its files.

#include <string>

#include "platform/api.h"
#include "platform/platform.h"

IRA60_API_BEGIN
namespace ira::platform::posix {

// Files of the current directory, read through the operating system. A name is
// taken as a path relative to the current directory.
class PosixFiles final : public Files {
 public:
  // True when something of that name exists (a file, a directory, a device ...).
  bool exists(const std::string& name) override;
  // The bytes of a regular file, or an errno code when it cannot be opened:
  // EISDIR for a directory, ENXIO for anything else that is not a regular file
  // (a named pipe, a device, a socket), which is never read. A read error part
  // way through ends the data there.
  ReadResult read_all(const std::string& name, std::size_t limit) override;
};

}  // namespace ira::platform::posix
IRA60_API_END
