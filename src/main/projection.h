#pragma once

#include "main/state.h"

namespace ira::main {

// Rounds to cents, halves away from zero.
double round_cents(double value);

// One year of monthly compounding on state.INVEST, as the projection and the
// printed report both do it.
void compound_year(State& state);

// Projects the account value at age 60 from YEARINT, AGEBGN, BASE and BYPASS;
// TOTVAL ends rounded to cents. A starting age of 60 or more projects nothing and
// gives 0.
State project(State state);

}  // namespace ira::main
