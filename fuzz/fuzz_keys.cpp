// The whole calculator on the virtual platform, fed an arbitrary key sequence with a
// printer that is ready, not ready or failing, as the input chooses. Each run ends
// when the script runs out.
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "console/console.h"
#include "main/program.h"
#include "platform/virtual/virtual_platform.h"
#include "screenlib/library.h"

namespace {

// Control bytes of the input stand for the keys without a character.
constexpr int kKeys[32] = {ira::console::key::kEnter,
                           ira::console::key::kEscape,
                           ira::console::key::kLeft,
                           ira::console::key::kRight,
                           ira::console::key::kHome,
                           ira::console::key::kEnd,
                           ira::console::key::kUp,
                           ira::console::key::kDown,
                           ira::console::key::kBackspace,
                           ira::console::key::kDelete,
                           ira::console::key::kInsert,
                           ira::console::key::kCtrlLeft,
                           ira::console::key::kCtrlRight,
                           ira::console::key::kCtrlHome,
                           ira::console::key::kCtrlEnd,
                           ira::console::key::kPgUp,
                           ira::console::key::kPgDn,
                           ira::console::key::kCtrlT,
                           ira::console::key::kCtrlY,
                           ira::console::key::kCtrlU,
                           ira::console::key::kCtrlJ,
                           ira::console::key::kF1,
                           -1,
                           -20,
                           ira::console::key::kTab,
                           ira::console::key::kCtrlPgUp,
                           256 + 0x2E,
                           0,
                           'e',
                           'p',
                           'n',
                           'y'};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace ira;
  if (size < 3) return 0;
  platform::virt::VirtualPlatform vp;
  switch (data[0] % 4) {
    case 0:
      break;  // ready
    case 1:
      vp.printer.set_status(0x18);  // not ready
      break;
    case 2:
      vp.printer.fail_at(std::size_t{data[1]} * 8, 1 + data[2] % 4);
      break;
    default:
      vp.printer.set_chunk(1 + data[1] % 7);
      break;
  }
  for (std::size_t i = 3; i < size; ++i) {
    const std::uint8_t b = data[i];
    // Bit 7 marks a key typed while the program is busy.
    const bool busy = (b & 0x80) != 0 && (b & 0x7F) < 0x20;
    const int low = b & 0x7F;
    if (low < 0x20)
      vp.keyboard.key(kKeys[low], busy);
    else
      vp.keyboard.key(b);
  }

  console::Console con(vp.services);
  screenlib::Library lib(con);
  main::Program program(con, lib);
  try {
    program.run();
  } catch (const console::ProgramEnd&) {
  } catch (const platform::virt::ScriptEnd&) {
  }
  if (!console::CellBuffer::on_screen(con.screen().row(), con.screen().col())) std::abort();
  if (vp.keyboard.waits() > static_cast<std::int64_t>(size) + 8) std::abort();
  return 0;
}
