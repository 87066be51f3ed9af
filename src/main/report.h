#pragma once

#include "console/console.h"
#include "main/state.h"

// The printed report of the P choice.
namespace ira::main {

// Prints the report for the inputs in `state` (rate, age, contribution, mode):
// routed to the printer, the header with the inputs, one row per year, the eject,
// then back to the screen. The years advance `state` as the report's loop does:
// AGEBGN ends at 60 and TOTVAL holds the last row's unrounded total.
void print_report_pages(console::Console& con, State& state);

}  // namespace ira::main
