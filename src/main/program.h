#pragma once

#include "console/console.h"
#include "main/state.h"
#include "screenlib/library.h"

namespace ira::main {

// How the printed report hands back to the main loop.
enum class Outcome { kExit, kNewValues };

// The calculator: start-up, the main loop over the entry and result screen, and
// the printed report.
class Program {
 public:
  // The library's readiness check is asked before a report is printed.
  Program(console::Console& console, screenlib::Library& library);

  // Runs from start-up until the user chooses exit.
  void run();

  const State& state() const { return state_; }

  // Prints the report of the P choice for the inputs in `inputs` (rate, age,
  // contribution, mode) without the readiness check and the final choice: the
  // same bytes that P sends to the printer.
  void print_report_for(const State& inputs);

 private:
  // One pass of the main loop; false when the program is to end.
  bool pass();
  // The printed report for the P choice.
  Outcome print_report();
  // The report itself: echo off, routed to the printer, header, rows, eject, back
  // to the screen.
  void print_pages();

  console::Console& con_;
  screenlib::Library& library_;
  State state_;
};

}  // namespace ira::main
