#include "screenlib/standard.h"

#include <gtest/gtest.h>

#include "screenlib/msg.h"
#include "screenlib_fixture.h"

namespace ira::screenlib {
namespace {

using namespace ira::screenlib::testing;

TEST(TakeoutTest, FieldsBetweenDelimiters) {
  const struct {
    std::string text, delimiter;
    long long n;
    std::string field;
  } cases[] = {
      {"W/B,GR+/R,,,W/N", ",", 1, "W/B"},
      {"W/B,GR+/R,,,W/N", ",", 2, "GR+/R"},
      {"W/B,GR+/R,,,W/N", ",", 3, ""},
      {"W/B,GR+/R,,,W/N", ",", 4, ""},
      {"W/B,GR+/R,,,W/N", ",", 5, "W/N"},
      {"W/B,GR+/R,,,W/N", ",", 6, ""},
      {"W/B,GR+/R,,,W/N", ",", 0, ""},
      {"W/B,GR+/R,,,W/N", ",", -1, ""},
      {"W/B,GR+/R,,,W/N", ",,", 2, "GR+/R"},
      {"GR+/R", "/", 2, "R"},
      {"W", "/", 2, ""},
      {",a", ",", 1, ""},
      {"a,", ",", 2, ""},
      {" a , b ", ",", 2, " b "},
      {"W/N", "", 1, "W/N"},
      {"W/N", "", 2, ""},
      {"", ",", 1, ""},
      {std::string("a\0b,c", 5), ",", 1, std::string("a\0b", 3)},
      {std::string(1200, 'x') + ",y", ",", 1, std::string(999, 'x')},
  };
  for (const auto& c : cases)
    EXPECT_EQ(TAKEOUT(c.text, c.delimiter, c.n), c.field)
        << "TAKEOUT(\"" << c.text.substr(0, 40) << "\", \"" << c.delimiter << "\", " << c.n << ")";
}

TEST(StandardTest, AttributeOfTheStandardPair) {
  const struct {
    std::string colour;
    int attribute;
  } cases[] = {
      {"W/B,GR+/R,N,N,W/N", 23},
      {"N/BG,N/W,N,N,BG+/N", 48},
      {"GR+/R", 78},
      {"BG+/N", 11},
      {"W+/BR", 95},
      {"N/W,W+/N,N,N,W/N", 112},
      // Names that are not in the table count as black.
      {"W", 7},       // no background part
      {"W*/B", 16},   // blink
      {"BR/IU", 5},   // "I" and "U"
      {"WBGR/N", 0},  // several colours at once
      {"", 0},
      // "+" alone is found inside "N+": bright black, 8 (8.25 truncated).
      {"+/N", 8},
      // In real arithmetic the background term of "+" is 8.25 x 16 = 132.
      {"W/+", 139},
  };
  for (const auto& c : cases) EXPECT_EQ(STANDARD(c.colour), c.attribute) << c.colour;
}

struct StandardConsoleTest : LibraryTest {};

TEST_F(StandardConsoleTest, ReadsTheCurrentColourString) {
  con.screen().set_colour("W/B,GR+/R,,,W/N");
  EXPECT_EQ(STANDARD(con), 23);
  con.screen().set_colour("n/w,+w/n,,,w/n");
  EXPECT_EQ(STANDARD(con), 112);
  // Colour numbers are reported by their bits in letters: "BGR/B"; "BGR" is not in
  // the table and counts as black.
  con.screen().set_colour("7/1");
  EXPECT_EQ(STANDARD(con), 16);
}

TEST(BigelemTest, LongestTextElement) {
  EXPECT_EQ(
      BIGELEM(std::vector<console::Value>{txt("Or press ESCAPE to abort"), txt(""), num(100)}),
      24u);
  EXPECT_EQ(BIGELEM(std::vector<console::Value>{num(12345678), console::Value{true}}), 0u);
  EXPECT_EQ(BIGELEM(std::vector<console::Value>{}), 0u);
}

}  // namespace
}  // namespace ira::screenlib
