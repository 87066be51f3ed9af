// What the entry fields hold when a value is typed into them.
#include "main/field_value.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

namespace ira::main {
namespace {

// Each text is tried against a picture whose 9s set how many places there are on either side of
// the point. In "99.9" that allows 10.5 but neither 100 nor 8.25. A minus uses up one of the
// places before the point, so -9.9 fits and -10 does not.
TEST(FieldValue, HoldsWhatTypingIntoTheFieldCouldGiveAndNothingElse) {
  struct Case {
    std::string text;
    std::string picture;
    std::optional<double> value;
  };
  // Places are counted rather than values, so the leading zeros in "08.0" and "0,500" are
  // accepted. A picture without a point refuses even "5.", and separators may be left out: "99999"
  // fits "99,999".
  const std::vector<Case> cases = {
      {"8.0", "99.9", 8.0},
      {"8", "99.9", 8.0},
      {"10.5", "99.9", 10.5},
      {".5", "99.9", 0.5},
      {"8.", "99.9", 8.0},
      {"-9.9", "99.9", -9.9},
      {"+8", "99.9", 8.0},
      {"08.0", "99.9", 8.0},
      {"100", "99.9", std::nullopt},
      {"8.25", "99.9", std::nullopt},
      {"-10", "99.9", std::nullopt},
      {"", "99.9", std::nullopt},
      {".", "99.9", std::nullopt},
      {"-", "99.9", std::nullopt},
      {"8e1", "99.9", std::nullopt},
      {" 8", "99.9", std::nullopt},
      {"8,0", "99.9", std::nullopt},
      {"30", "99", 30.0},
      {"-5", "99", -5.0},
      {"5.", "99", std::nullopt},
      {"5.0", "99", std::nullopt},
      {"100", "99", std::nullopt},
      {"99999", "99,999", 99999.0},
      {"0", "99,999", 0.0},
      {"-9999", "99,999", -9999.0},
      {"-10000", "99,999", std::nullopt},
      {"100000", "99,999", std::nullopt},
      // Thousands separators where the picture has them, in groups of three.
      {"2,000", "99,999", 2000.0},
      {"99,999", "99,999", 99999.0},
      {"-9,999", "99,999", -9999.0},
      {"0,500", "99,999", 500.0},
      {"20,00", "99,999", std::nullopt},
      {"2,0000", "99,999", std::nullopt},
      {",000", "99,999", std::nullopt},
      {"2,", "99,999", std::nullopt},
      {"2,,000", "99,999", std::nullopt},
      {"100,000", "99,999", std::nullopt},
      {"2000,000", "99,999", std::nullopt},
      {"2,000", "99", std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE("\"" + c.text + "\" in " + c.picture);
    // Compares optionals, so a refused text has to give nullopt and not zero: "0" holds 0.0 while
    // "" holds nothing. Values are compared exactly, with no tolerance.
    EXPECT_EQ(field_value(c.text, c.picture), c.value);
  }
}

}  // namespace
}  // namespace ira::main
