// The main of every test executable. In CI (CI=true) a skipped test fails: a
// suite that cannot run there must not pass by skipping. Elsewhere a skip stays a
// skip, with its printed reason.
#include <cstdlib>
#include <string_view>

#include <gtest/gtest.h>

namespace {

bool in_ci() {
  const char* ci = std::getenv("CI");
  return ci != nullptr && (std::string_view(ci) == "true" || std::string_view(ci) == "1");
}

// Turns a skip into a failure of the same test, reported before its result is printed.
class SkipIsFailure final : public ::testing::EmptyTestEventListener {
  void OnTestEnd(const ::testing::TestInfo& info) override {
    if (info.result()->Skipped())
      ADD_FAILURE() << "skipped in CI (CI=true), where a skipped test counts as failed";
  }
};

}  // namespace

int main(int argc, char** argv) {
  ::testing::InitGoogleTest(&argc, argv);
  // Appended after the default printer: OnTestEnd reaches it first.
  if (in_ci()) ::testing::UnitTest::GetInstance()->listeners().Append(new SkipIsFailure);
  return RUN_ALL_TESTS();
}
