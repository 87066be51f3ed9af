/*
 * Checks the yearly projection and its rounding without a screen: project gives the final total
 * rounded to cents, while report_years hands over one unrounded state per year. Both start from
 * the same inputs, so the last reported year must round to the projected total. Inputs that a test
 * does not set keep the defaults of State.
 */
#include "main/projection.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace ira::main {
namespace {

TEST(Projection, WorkedExamplesToTheLastDigit) {
  const struct {
    double rate, age, base, bypass;
    double total;
  } cases[] = {
      {8.0, 30, 2000, 0, 259288.05}, {8.0, 30, 2000, 1, 21871.46},  {8.0, 59, 2000, 0, 2166.00},
      {0.0, 30, 2000, 0, 60000.00},  {10.0, 55, 3000, 0, 20423.85}, {5.5, 40, 1500, 0, 56089.28},
  };
  for (const auto& c : cases) {
    State s;
    s.YEARINT = c.rate;
    s.AGEBGN = c.age;
    s.BASE = c.base;
    s.BYPASS = c.bypass;
    const State r = project(s);
    EXPECT_EQ(r.TOTVAL, c.total) << c.rate << " " << c.age << " " << c.base << " " << c.bypass;
    EXPECT_EQ(r.YEARCMPT, 0);
  }
}

TEST(Projection, TheReportsYearsEndAtTheProjectedTotal) {
  const struct {
    double rate, age, base, bypass;
  } cases[] = {{8.0, 30, 2000, 0}, {8.0, 30, 2000, 1}, {5.5, 59, 1500, 0}, {8.0, 60, 2000, 0}};
  for (const auto& c : cases) {
    State s;
    s.YEARINT = c.rate;
    s.AGEBGN = c.age;
    s.BASE = c.base;
    s.BYPASS = c.bypass;
    const State projected = project(s);
    std::vector<State> years;
    report_years(s, [&years](const State& year) { years.push_back(year); });
    const std::string inputs = "rate " + std::to_string(c.rate) + ", age " + std::to_string(c.age) +
                               ", bypass " + std::to_string(c.bypass);
    ASSERT_EQ(years.size(), static_cast<std::size_t>(std::max(0.0, 60 - c.age))) << inputs;
    // At age 60 there is no year to report, and back() on an empty vector is undefined.
    if (years.empty()) continue;
    EXPECT_EQ(round_cents(years.back().TOTVAL), projected.TOTVAL) << inputs;
    EXPECT_EQ(years.back().AGEBGN, 60) << inputs;
    // With bypass one deposit serves the whole term; otherwise one is made each year, so 30 years
    // at 2,000 invest 60,000.
    const double deposits = c.bypass != 0 ? 1 : static_cast<double>(years.size());
    EXPECT_EQ(years.back().BASED, deposits * c.base) << inputs;
  }
}

TEST(Projection, NegativeAgeProjectsMoreThanSixtyYears) {
  State s;
  s.YEARINT = 0;
  s.AGEBGN = -5;
  EXPECT_EQ(project(s).TOTVAL, 65 * 2000.0);
}

TEST(Projection, AgeSixtyOrMoreProjectsNothingAndShowsZero) {
  for (double age : {60.0, 61.0, 99.0}) {
    State s;
    s.YEARINT = 8;
    s.AGEBGN = age;
    s.TOTVAL = 12345.67;  // what an earlier pass left
    EXPECT_EQ(project(s).TOTVAL, 0) << age;
  }
}

TEST(Projection, RoundsHalvesAwayFromZero) {
  const struct {
    double in, out;
  } cases[] = {{2.675, 2.68}, {-2.675, -2.68}, {0.125, 0.13}, {-0.004, 0}, {1.005, 1.0}};
  // In double arithmetic 2.675 * 100 is 267.5 and goes up, but 1.005 * 100 is 100.49999999999999
  // and goes down. A negative zero from -0.004 would also compare equal to 0.
  for (const auto& c : cases) EXPECT_DOUBLE_EQ(round_cents(c.in), c.out) << c.in;
}

}  // namespace
}  // namespace ira::main
