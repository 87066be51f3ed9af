#pragma once

#include <functional>
#include <string>
#include <utility>

#include "console/console.h"
#include "main/program.h"
#include "platform/virtual/virtual_platform.h"
#include "screen_rows.h"
#include "screenlib/library.h"

// The whole calculator on the virtual platform, for the suites that link the
// calculator (ira_main) and the virtual platform.
namespace ira::testing {

// The whole calculator on the virtual platform, run until its key script ends.
struct ProgramRun {
  explicit ProgramRun(bool colour = true) : vp(colour) {}

  platform::virt::VirtualPlatform vp;
  console::Console con{vp.services};
  screenlib::Library lib{con};
  main::Program program{con, lib};

  enum class End { kExit, kUserEnded, kScriptEnded };

  End run() {
    try {
      program.run();
      return End::kExit;
    } catch (const console::ProgramEnd&) {
      return End::kUserEnded;
    } catch (const platform::virt::ScriptEnd&) {
      return End::kScriptEnded;
    }
  }

  // The screen as the program left it, for the test kit's screen reader.
  const console::CellBuffer& cells() const { return con.screen().cells(); }
  // The character bytes of a stretch of a row.
  std::string text(int row, int col, int n) const { return row_text(cells(), row, col, n); }
  // The attribute byte of one cell.
  int attr(int row, int col) const { return cells().attr(row, col); }

  // Runs `check` when the program next waits for a key, with the screen as shown then.
  void at_next_wait(std::function<void()> check) { vp.keyboard.then(std::move(check)); }
};

}  // namespace ira::testing
