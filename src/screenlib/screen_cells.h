#pragma once

// The console's cell buffer as the screen library's direct writers (box drawing,
// the put-back) reach it: page 0 of the display.

#include "console/cell_buffer.h"
#include "console/console.h"

namespace ira::screenlib {

// The cell buffer of display page 0, placed by asking the display mode. Mode 7
// (monochrome) and every other mode both place the console's one cell buffer, so
// the answer is asked, as each direct writer must, but does not move the cells.
inline console::CellBuffer& page0_cells(console::Console& console) {
  static_cast<void>(console.screen().display_mode());
  return console.screen().cells();
}

}  // namespace ira::screenlib
