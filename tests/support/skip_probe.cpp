// A test that always skips, run by CTest with and without CI=true to show that the
// test main turns a skip into a failure in CI only.
#include <gtest/gtest.h>

TEST(SkipProbe, Skips) {
  GTEST_SKIP() << "the probe always skips";
}
