#include "platform/terminal/layout.h"

#include <gtest/gtest.h>

namespace ira::platform::terminal {
namespace {

TEST(Layout, ScreenIsCentredOrDoesNotFit) {
  struct Case {
    int rows, cols;
    Placement expected;
  };
  const Case cases[] = {
      {25, 80, {true, 0, 0}},    {26, 81, {true, 0, 0}},  {30, 100, {true, 2, 10}},
      {50, 200, {true, 12, 60}}, {24, 80, {false, 0, 0}}, {25, 79, {false, 0, 0}},
      {0, 0, {false, 0, 0}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(place_screen(c.rows, c.cols), c.expected) << c.cols << " x " << c.rows;
  }
}

TEST(Layout, NoticeNamesBothSizesAndFitsTheWidth) {
  EXPECT_EQ(size_notice(20, 70), "Please enlarge the terminal to 80 x 25 (now 70 x 20)");
  EXPECT_EQ(size_notice(5, 10), "Please enl");
  EXPECT_EQ(size_notice(5, 0), "");
}

}  // namespace
}  // namespace ira::platform::terminal
