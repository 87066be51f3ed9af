#include "console/format.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>

namespace ira::console {
namespace {

constexpr double kInf = std::numeric_limits<double>::infinity();
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

TEST(FormatTest, NumberToText) {
  struct Case {
    double number;
    int width;
    int decimals;
    std::string expected;
  };
  const Case cases[] = {
      {25, 2, 0, "25"},
      {5, 2, 0, " 5"},
      {7.5, 4, 1, " 7.5"},
      {10.25, 4, 1, "10.3"},
      {2.675, 5, 2, " 2.68"},  // 16 digits: 2.675000000000000, so the half rounds up
      {1.005, 4, 2, "1.01"},
      {-2.675, 5, 2, "-2.68"},
      {-0.001, 5, 2, " 0.00"},  // no sign when every shown digit is zero
      {-0.0, 3, 0, "  0"},
      {-7.5, 4, 1, "-7.5"},
      {-7.5, 3, 1, "***"},
      {123, 2, 0, "**"},
      {1234, 3, 0, "***"},
      {0.5, 4, 1, " 0.5"},
      {0.5, 3, 0, "  1"},
      {0.49, 3, 0, "  0"},
      {0, 4, 2, "0.00"},
      {9.99, 4, 1, "10.0"},  // the carry adds a digit
      {9.96, 3, 1, "***"},   // ... and then no longer fits
      {999.5, 4, 0, "1000"},
      {1234567890, 10, 0, "1234567890"},
      {-1234567890, 10, 0, "**********"},
      {1.0 / 3, 20, 17, " 0.33333333333333330"},  // digits past the 16th are zeros
      {1e-300, 5, 2, " 0.00"},
      {0.006, 4, 2, "0.01"},
      // Width <= 0 means 10; decimals are clamped to 0..width-1.
      {42, 0, 0, "        42"},
      {42, -3, 0, "        42"},
      {4.2, 4, -1, "   4"},
      {5, 3, 5, "***"},  // two decimals, and "5.00" is too long for 3
      {1e300, 10, 0, "**********"},
      {-1e300, 5, 2, "*****"},
      {kInf, 6, 0, "******"},
      {-kInf, 6, 0, "******"},
      {kNaN, 4, 1, "****"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(number_to_text(c.number, c.width, c.decimals), c.expected)
        << "number: " << c.number << " width: " << c.width << " decimals: " << c.decimals;
  }
  EXPECT_EQ(number_to_text(5, 2), " 5") << "default decimals are 0";
  // Widths are capped at 255, so a number needing more integer digits gives asterisks.
  EXPECT_EQ(number_to_text(1e300, 400), std::string(255, '*'));
  EXPECT_EQ(number_to_text(1e200, 255).substr(254 - 200), "1" + std::string(200, '0'));
}

TEST(FormatTest, TextToNumber) {
  struct Case {
    std::string text;
    double expected;
  };
  const Case cases[] = {
      {"12.5abc", 12.5},
      {" \t\r\n-3", -3},
      {"+7", 7},
      {"2500", 2500},
      {" 7.5", 7.5},
      {".5", 0.5},
      {"5.", 5},
      {"1,234", 1},
      {"1.2.3", 1.2},
      {"1 2", 1},
      {"- 4", 0},
      {"abc", 0},
      {"", 0},
      {"   ", 0},
      {"-", 0},
      {"+.", 0},
      {"1" + std::string(70, '0'), 1e63},  // only 64 characters are read
      {"-" + std::string(70, '9'), -(1e63 - 1)},
  };
  for (const auto& c : cases)
    EXPECT_DOUBLE_EQ(text_to_number(c.text), c.expected) << "text: \"" << c.text << "\"";
}

TEST(PictureTest, NumberWithPicture) {
  struct Case {
    double number;
    std::string picture;
    std::string expected;
  };
  const Case cases[] = {
      {2000, "99,999", " 2,000"},
      {500, "99,999", "   500"},
      {2500, "99,999", " 2,500"},
      {8, "99.9", " 8.0"},
      {7.5, "99.9", " 7.5"},
      {0, "99", " 0"},
      {259288.0544236826, "***,***,***.**", "****259,288.05"},
      {2166, "***,***,***.**", "******2,166.00"},
      {0, "***,***,***.**", "**********0.00"},
      {9.96, "99.9", "10.0"},
      // The sign before a comma moves to the comma's position.
      {-5, "99,999", "    -5"},
      {-123, "99,999", "  -123"},
      {-1234, "99,999", "-1,234"},
      {-7.5, "99.9", "-7.5"},
      {-0.04, "99.9", " 0.0"},
      {-123, "$$,$$$", "$$-123"},
      {-5, "$$,$$$", "$$$$-5"},
      {2000, "$$,$$$", "$2,000"},
      {-1234567, "***,***,***.**", "*-1,234,567.00"},
      // Literals, and a comma with nothing in front.
      {5, "(99)", "( 5)"},
      {5, ",99", "  5"},
      {5, "99.", " 5."},
      {12, "#9 USD", "12 USD"},
      // Several points: only the text's own point is passed over.
      {1.25, "99.9.9", " 1.2.5"},
      // More than ten integer places keep the number right-aligned on the point.
      {5, "999999999999", "           5"},
      {-5.5, "999999999999.9", "          -5.5"},
      {1, "", ""},
      {1, "abc", "abc"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(number_with_picture(c.number, c.picture), c.expected)
        << "number: " << c.number << " picture: \"" << c.picture << "\"";
  }
}

// A number whose integer part needs more places than the picture has: every
// placeholder and comma shows "*", the point and other literals stay. The largest
// numbers that still fit, and the ones that fit only after rounding, are unchanged.
TEST(PictureTest, NumberTooLargeForItsPictureShowsAsterisks) {
  struct Case {
    double number;
    std::string picture;
    std::string expected;
  };
  const Case cases[] = {
      {120000, "99,999", "******"},
      {100000, "99,999", "******"},  // 50 years of the default 2,000
      {150000, "99,999", "******"},
      {99999, "99,999", "99,999"},
      {99999.4, "99,999", "99,999"},
      {99999.5, "99,999", "******"},  // rounds to 100,000
      {99.94, "99.9", "99.9"},
      {99.96, "99.9", "**.*"},  // rounds to 100.0
      {100, "99.9", "**.*"},
      {100, "99", "**"},
      {999999999.99, "***,***,***.**", "999,999,999.99"},
      {999999999.995, "***,***,***.**", "***********.**"},  // rounds to ten digits
      {1e10, "***,***,***.**", "***********.**"},
      {12345678901, "99,999", "******"},
      {1e300, "***,***,***.**", "***********.**"},
      // The sign needs a place too: a shown amount never loses its minus.
      {-5, "99", "-5"},
      {-10, "99", "**"},
      {-12345, "99,999", "******"},
      {-1234, "99,999", "-1,234"},
      {-123456789, "***,***,***.**", "***********.**"},
      {-12345678, "***,***,***.**", "-12,345,678.00"},
      {-0.5, "9.9", "*.*"},
      {123, "#9 USD", "** USD"},
      {1234, "$$,$$$", "$1,234"},
      {123456, "$$,$$$", "******"},
      {kInf, "99.9", "**.*"},
      {kNaN, "99", "**"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(number_with_picture(c.number, c.picture), c.expected)
        << "number: " << c.number << " picture: \"" << c.picture << "\"";
  }
}

// Whatever the picture and the number, the result is exactly as long as the picture.
TEST(PictureTest, NumberWithPictureKeepsPictureLength) {
  const std::string pictures[] = {
      "",
      ".",
      ",",
      ",,,,",
      "$",
      "*.*",
      "9.9.9.9",
      "...999",
      "999...",
      "$,$,$,$",
      "-,9",
      "9,.,9",
      "99999999999999999999999,999.99",
      std::string(40, '9') + "." + std::string(40, '9'),
      "ab,cd.ef9",
      "#,#,#,#,#",
      "*,*,*,*,*.*",
      "9-,9",
  };
  const double numbers[] = {0, 5, -5, 0.005, -1234.5678, 1e9, -1e9, 1e300, -1e-300, kInf, kNaN};
  for (const auto& picture : pictures) {
    for (double number : numbers) {
      EXPECT_EQ(number_with_picture(number, picture).size(), picture.size())
          << "number: " << number << " picture: \"" << picture << "\"";
    }
  }
}

TEST(PictureTest, TextWithPicture) {
  struct Case {
    std::string text;
    std::string picture;
    std::string expected;
  };
  const Case cases[] = {
      {" ", "!", " "},
      {"p", "!", "P"},
      {"e", "!", "E"},
      {"hello", "!!!", "HEL"},  // stops at the end of the picture
      {"ab", "!!!!", "AB"},     // ... or of the text
      {"", "!!", ""},
      {"abc", "", ""},
      {"1z\x82", "!!!", "1Z\x82"},  // only a to z change
      {"yYtTnx", "YYYYYY", "YYYYNN"},
      {"a1b2c3", "9#ALNX", "a1b2c3"},
      {"abcde", "X-X/!", "a-c/E"},  // literals replace the text's characters
  };
  for (const auto& c : cases) {
    EXPECT_EQ(text_with_picture(c.text, c.picture), c.expected)
        << "text: \"" << c.text << "\" picture: \"" << c.picture << "\"";
  }
}

TEST(PictureTest, ValueWithAndWithoutPicture) {
  struct Case {
    Value value;
    std::string picture;
    std::string expected;
  };
  const Case cases[] = {
      {std::string("abc"), "", "abc"},
      {std::string(""), "", ""},
      {true, "", "T"},
      {false, "", "F"},
      {std::monostate{}, "", ""},
      // A number's width counts integer positions; decimals and their point come on top.
      {Number{2000, 10, 0}, "", "      2000"},
      // The width is the whole width, point and decimals included.
      {Number{2.5, 10, 2}, "", "      2.50"},
      {Number{7.5, 4, 1}, "", " 7.5"},
      {Number{-1234, 3, 0}, "", "***"},
      {Number{2000, 10, 0}, "99,999", " 2,000"},
      {Number{7.5, 4, 1}, "99", " 8"},  // the picture decides, not the number's own form
      {std::string("p"), "!", "P"},
      {std::string("x"), "!!", "X"},
      {true, "Y", "Y"},
      {false, "Y", "N"},
      {true, "!", "T"},
      {std::monostate{}, "!", ""},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(value_with_picture(c.value, c.picture), c.expected)
        << "value index: " << c.value.index() << " picture: \"" << c.picture << "\"";
    if (c.picture.empty()) {
      EXPECT_EQ(default_text(c.value), c.expected) << "value index: " << c.value.index();
    }
  }
}

TEST(ValueTest, WholePartDropsTheFractionWithinItsBound) {
  const struct {
    double number;
    int whole;
  } cases[] = {
      {7.9, 7},
      {-7.9, -7},
      {0.5, 0},
      {1e12, kWholeLimit},
      {-1e12, -kWholeLimit},
      {kInf, kWholeLimit},
      {-kInf, -kWholeLimit},
      {kNaN, 0},
  };
  for (const auto& c : cases) EXPECT_EQ(whole_part(c.number), c.whole) << c.number;
}

TEST(ValueTest, WholePartOfAValueThatIsNoNumberIsTheFallback) {
  EXPECT_EQ(whole_part_or(Value{Number{3.7}}, -1), 3);
  EXPECT_EQ(whole_part_or(Value{std::string("3")}, -1), -1);
  EXPECT_EQ(whole_part_or(Value{}, 24), 24);
}

}  // namespace
}  // namespace ira::console
