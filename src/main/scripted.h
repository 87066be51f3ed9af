#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "main/state.h"
#include "platform/platform.h"

// The calculator without the screen: a total or a printed report for inputs
// given at once, computed as the entry screen and the P choice compute them.
namespace ira::main {

// The inputs of the entry fields.
struct Inputs {
  double rate = 0;
  double age = 0;
  double contribution = State{}.BASE;  // 2,000, as on the screen
  bool single_deposit = false;         // no yearly contributions, as after a contribution of 0
};

// The number an entry field with `picture` holds when `text` is typed into it;
// std::nullopt when the field could not hold it: not a number (an optional sign,
// digits, a point where the picture has one, commas between groups of three
// digits where the picture has a comma, "2,000"), or more places before or after
// the point than the picture has.
std::optional<double> field_value(std::string_view text, std::string_view picture);

// The state the entry screen reaches with these inputs; a contribution of 0
// switches on the single deposit and puts 2,000 back, as on the screen.
State state_for(const Inputs& inputs);

// The projected total as a plain number with two decimals ("259288.05").
std::string total_text(const Inputs& inputs);

// An amount as a script reads it: two decimals, a point, no separators.
std::string amount_text(double amount);

// Prints the report of the P choice for the inputs to `printer`, with no screen
// and no keyboard. False when the printer failed while it was written.
bool print_report(const Inputs& inputs, platform::Printer& printer);

}  // namespace ira::main
