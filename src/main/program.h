#pragma once

#include "console/console.h"
#include "main/state.h"
#include "screenlib/library.h"

namespace ira::main {

// How the printed report hands back to the main loop.
enum class Outcome { kExit, kNewValues };

// The calculator: start-up, the main loop over the entry and result screen, and
// the P choice (the report itself is report.h).
class Program {
 public:
  // The library's readiness check is asked before a report is printed.
  Program(console::Console& console, screenlib::Library& library);

  // Runs from start-up until the user chooses exit.
  void run();

  const State& state() const { return state_; }

 private:
  // One pass of the main loop; false when the program is to end.
  bool pass();
  // The P choice: the readiness check, the report, the final choice.
  Outcome print_report();

  console::Console& con_;
  screenlib::Library& library_;
  State state_;
};

}  // namespace ira::main
