// A terminal made too small in the middle of an edit, typed at, and grown again.
#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <ostream>
#include <string>

#include "e2e_support.h"
#include "tmux_session.h"

namespace ira::e2e {
namespace {

// The projection: the contribution on the first day of each year, then twelve months
// of VAL = INVEST * MINT + INVEST; the total rounded to cents, halves away from zero.
double projected_total(double base, double rate, int age) {
  const double mint = rate * 0.01 / 12;
  double invest = base;
  double total = 0;
  for (int year = age; year < 60; ++year) {
    for (int month = 0; month < 12; ++month) invest = invest * mint + invest;
    total = invest;
    invest += base;
  }
  return std::trunc(total * 100 + 0.5) / 100;
}

// A total as the picture "***,***,***.**" shows it.
std::string starred(double total) {
  const auto cents = static_cast<long long>(std::llround(total * 100));
  std::string digits = std::to_string(cents / 100);
  std::string grouped;
  for (std::size_t i = 0; i < digits.size(); ++i) {
    if (i > 0 && (digits.size() - i) % 3 == 0) grouped += ',';
    grouped += digits[i];
  }
  const long long rest = cents % 100;
  grouped += (rest < 10 ? ".0" : ".") + std::to_string(rest);
  return std::string(14 - grouped.size(), '*') + grouped;
}

struct TooSmall {
  int width;
  int height;
};

void PrintTo(const TooSmall& size, std::ostream* out) {
  *out << size.width << " x " << size.height;
}

class ResizeE2E : public ::testing::TestWithParam<TooSmall> {};

TEST_P(ResizeE2E, KeysTypedWhileTooSmallAllArrive) {
  const TooSmall small = GetParam();
  const std::string size = std::to_string(small.width) + "x" + std::to_string(small.height);
  TmuxSession s(printer_options("/nonexistent-dir/x"));
  ASSERT_TRUE(s.wait_for_text("Assuming That $  2,000"));
  ASSERT_TRUE(s.wait_until([&] { return s.format("#{cursor_y}") == "6"; }));  // contribution

  s.resize(small.width, small.height);
  ASSERT_EQ(s.size(), size);
  const std::string notice = "Please enlarge the terminal to 80 x 25 (now " +
                             std::to_string(small.width) + " x " + std::to_string(small.height);
  ASSERT_TRUE(s.wait_for_text(notice)) << size;
  s.type("3000");
  s.keys("Enter");
  s.type("8.0");
  s.type("30");
  // Still too small: the notice stays, nothing of the calculator is drawn over it.
  EXPECT_FALSE(s.wait_for_text("Total Value", std::chrono::milliseconds(300))) << size;
  EXPECT_TRUE(s.wait_for_text(notice)) << size;

  s.resize(80, 25);
  ASSERT_EQ(s.size(), "80x25");
  const std::string total = starred(projected_total(3000, 8.0, 30));
  ASSERT_EQ(total, "****388,932.08");
  ASSERT_TRUE(s.wait_for_text("Total Value of IRA at Age 60: $ " + total)) << size << s.row(19);
  const auto rows = s.screen();
  EXPECT_TRUE(contains(rows[6], "Assuming That $  3,000")) << rows[6];
  EXPECT_TRUE(contains(rows[15], "Enter Yearly Intrest Rate:     8.0")) << rows[15];
  EXPECT_TRUE(contains(rows[16], "Enter Starting AGE to Begin:  30")) << rows[16];
  EXPECT_TRUE(contains(rows[23], "Enter [E] to EXIT, [N] for NEW Value, or [P] to PRINT"))
      << rows[23];
  EXPECT_FALSE(s.wait_for_text("Please enlarge", std::chrono::milliseconds(0)));
  exit_from_final_choice(s);
}

// Both too narrow and too short, then one row short of the 24 that do (the last
// row is empty), or one column short of the screen.
INSTANTIATE_TEST_SUITE_P(Sizes, ResizeE2E,
                         ::testing::Values(TooSmall{60, 20}, TooSmall{80, 23}, TooSmall{79, 25}),
                         [](const auto& info) {
                           return std::to_string(info.param.width) + "x" +
                                  std::to_string(info.param.height);
                         });

}  // namespace
}  // namespace ira::e2e
