// The settings-file reader on arbitrary bytes; the library must then still open and
// close a box with whatever the file gave.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "console/console.h"
#include "platform/virtual/virtual_platform.h"
#include "screenlib/library.h"

// Loads settings from the input and aborts when a checked one has the wrong type, or when opening
// and closing a box fails to leave the cells and colour as expected. The file has to be in place
// before INITSUP runs.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace ira;
  platform::virt::VirtualPlatform vp;
  vp.files.put("COLORS.MEM", std::vector<std::uint8_t>(data, data + size));
  console::Console con(vp.services);
  screenlib::Library lib(con);
  lib.INITSUP();

  const screenlib::Settings& s = lib.settings();
  if (!console::is_text(s.C_FRAME) || !console::is_number(s.C_SHADATT) ||
      !console::is_number(s.C_SHADPOS))
    std::abort();

  con.screen().set_colour("w/b");
  con.output().write_text(10, 10, "under the box");
  // Taken after the text is written, so UNBOX must bring that text back too.
  const auto before = con.screen().cells().bytes();
  const std::string colour = con.screen().SETCOLOR();
  const std::string handle = lib.MAKEBOX(8, 5, 14, 60, s.C_POPCOL);
  con.output().write_text(9, 7, "inside");
  lib.UNBOX(handle);
  if (con.screen().cells().bytes() != before) std::abort();
  // A colour string over 30 characters is expected back cut to its first 30.
  if (con.screen().SETCOLOR() != colour.substr(0, 30)) std::abort();
  return 0;
}
