#pragma once

#include <string>

namespace ira::main {

// The main program's state record; it lives for the whole run and each pass starts
// from what the previous one left.
struct State {
  double YEARINT = 0;   // yearly interest rate in per cent
  double TOTVAL = 0;    // projected account value
  double AGEBGN = 0;    // starting age; the printed report advances it
  double BYPASS = 0;    // 1 once a contribution of 0 was entered: no yearly contributions
  double BASE = 2000;   // contribution in dollars
  std::string END;      // the user's choice
  double YEARCMPT = 0;  // years still to project
  double MNTHLP = 0;    // months still to compound in the current year
  double INVEST = 0;    // running account value
  double MINT = 0;      // interest per month as a fraction
  double VAL = 0;       // account value after the current month
  double LINESP = 0;    // years the printed table covers
  double BASED = 0;     // amount invested up to the current printed row
};

}  // namespace ira::main
