#include "main/projection.h"

#include <cmath>

namespace ira::main {

namespace {

// One year of monthly compounding on INVEST.
void compound_year(State& s) {
  while (s.MNTHLP > 0) {
    // Interest is a product added to the balance, not a multiplication by (1 + rate).
    s.VAL = (s.INVEST * s.MINT) + s.INVEST;
    s.INVEST = s.VAL;
    s.MNTHLP = s.MNTHLP - 1;
  }
  s.MNTHLP = 12;
}

// The years to age 60, the first deposit invested, the monthly rate.
void start_projection(State& s) {
  s.YEARCMPT = 60 - s.AGEBGN;
  s.MNTHLP = 12;
  s.INVEST = s.BASE;
  s.MINT = s.YEARINT * 0.01 / 12;
}

// One projected year: twelve months compounded, one year fewer to go, TOTVAL
// the value at its end.
void project_year(State& s) {
  compound_year(s);
  s.YEARCMPT = s.YEARCMPT - 1;
  s.TOTVAL = s.INVEST;
}

}  // namespace

double round_cents(double value) {
  const double shifted = value * 100 + (value < 0 ? -0.5 : 0.5);
  return std::trunc(shifted) / 100;
}

bool apply_zero_contribution(State& s) {
  if (s.BASE != 0) return false;
  s.BYPASS = 1;
  s.BASE = State{}.BASE;
  return true;
}

State project(State s) {
  start_projection(s);
  // Nothing is projected before age 60: no stale total from an earlier pass.
  if (!(s.YEARCMPT > 0)) s.TOTVAL = 0;
  while (s.YEARCMPT > 0) {
    project_year(s);
    if (s.BYPASS == 0) s.INVEST = s.INVEST + s.BASE;
  }
  s.TOTVAL = round_cents(s.TOTVAL);
  return s;
}

void report_years(State& s, const std::function<void(const State&)>& row) {
  start_projection(s);
  s.LINESP = s.YEARCMPT;
  s.BASED = s.BASE;
  while (s.YEARCMPT > 0) {
    project_year(s);
    s.AGEBGN = s.AGEBGN + 1;
    row(s);
    if (s.BYPASS == 0) {
      s.BASED = s.BASED + s.BASE;
      s.INVEST = s.INVEST + s.BASE;
    }
  }
}

}  // namespace ira::main
