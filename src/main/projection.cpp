#include "main/projection.h"

#include <cmath>

namespace ira::main {

double round_cents(double value) {
  const double shifted = value * 100 + (value < 0 ? -0.5 : 0.5);
  return std::trunc(shifted) / 100;
}

void compound_year(State& s) {
  while (s.MNTHLP > 0) {
    // Interest is a product added to the balance, not a multiplication by (1 + rate).
    s.VAL = (s.INVEST * s.MINT) + s.INVEST;
    s.INVEST = s.VAL;
    s.MNTHLP = s.MNTHLP - 1;
  }
  s.MNTHLP = 12;
}

State project(State s) {
  s.YEARCMPT = 60 - s.AGEBGN;
  s.MNTHLP = 12;
  s.INVEST = s.BASE;
  s.MINT = s.YEARINT * 0.01 / 12;
  // Nothing is projected before age 60: no stale total from an earlier pass.
  if (!(s.YEARCMPT > 0)) s.TOTVAL = 0;
  while (s.YEARCMPT > 0) {
    compound_year(s);
    s.YEARCMPT = s.YEARCMPT - 1;
    s.TOTVAL = s.INVEST;
    if (s.BYPASS == 0) s.INVEST = s.INVEST + s.BASE;
  }
  s.TOTVAL = round_cents(s.TOTVAL);
  return s;
}

}  // namespace ira::main
