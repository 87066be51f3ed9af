#pragma once

#include <functional>

#include "main/state.h"

namespace ira::main {

// Rounds to cents, halves away from zero.
double round_cents(double value);

// The entry screen's rule for a contribution of 0: it switches on the single
// deposit (BYPASS) and puts the starting contribution (2,000) back. True when it
// applied.
bool apply_zero_contribution(State& state);

// Projects the account value at age 60 from YEARINT, AGEBGN, BASE and BYPASS;
// TOTVAL ends rounded to cents. A starting age of 60 or more projects nothing and
// gives 0.
State project(State state);

// Walks the years of the printed report from YEARINT, AGEBGN, BASE and BYPASS:
// for each year the age advances, `row` sees the year's AGEBGN, BASED (invested
// so far) and TOTVAL (unrounded), and then the next deposit is made unless it is
// a single one. LINESP holds the number of rows. None for an age of 60 or more.
void report_years(State& state, const std::function<void(const State&)>& row);

}  // namespace ira::main
