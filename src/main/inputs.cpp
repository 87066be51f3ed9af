/*
 * Lays the inputs over a default State; the zero-contribution rule runs last, once BASE is set.
 */
#include "main/inputs.h"

#include "main/projection.h"

namespace ira::main {

State state_for(const Inputs& inputs) {
  State s;
  s.YEARINT = inputs.rate;
  s.AGEBGN = inputs.age;
  s.BASE = inputs.contribution;
  if (inputs.single_deposit) s.BYPASS = 1;
  apply_zero_contribution(s);
  return s;
}

}  // namespace ira::main
