#pragma once

#include "main/inputs.h"
#include "platform/platform.h"

// The printed report for inputs given at once, without a screen or a keyboard.
namespace ira::main {

// Prints the report of the P choice for the inputs to `printer`, with no screen
// and no keyboard: the bytes P sends. False when the printer failed while it was
// written.
bool print_report(const Inputs& inputs, platform::Printer& printer);

}  // namespace ira::main
