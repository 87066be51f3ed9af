#pragma once

#include "main/state.h"

// The calculator's inputs given at once, as a script gives them, and the state
// the entry screen reaches with them.
namespace ira::main {

// The inputs of the entry fields.
struct Inputs {
  double rate = 0;
  double age = 0;
  double contribution = State{}.BASE;  // 2,000, as on the screen
  bool single_deposit = false;         // no yearly contributions, as after a contribution of 0
};

// The state the entry screen reaches with these inputs; a contribution of 0
// switches on the single deposit and puts 2,000 back, as on the screen.
State state_for(const Inputs& inputs);

}  // namespace ira::main
