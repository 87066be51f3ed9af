#pragma once

#include <string>

#include "main/inputs.h"

// Amounts as a script reads them: two decimals, a point, no separators.
namespace ira::main {

// An amount as a script reads it ("259288.05").
std::string amount_text(double amount);

// The projected total for the inputs, the total the screen shows, as an amount.
std::string total_text(const Inputs& inputs);

}  // namespace ira::main
