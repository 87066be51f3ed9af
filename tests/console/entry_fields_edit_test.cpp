#include <gtest/gtest.h>

#include "console/console.h"
#include "platform/virtual/virtual_platform.h"
#include "screen_rows.h"

namespace ira::console {
namespace {

using ira::testing::attributes_of;
using ira::testing::row_attributes;
using ira::testing::row_text;
using platform::virt::VirtualPlatform;

// The entry-screen colours: enhanced W+/R (4Fh), unselected GR+/GR (6Eh), standard W/B+.
struct FieldTest : ::testing::Test {
  VirtualPlatform vp;
  Console con{vp.services};
  double base = 2000;
  double rate = 0;
  double age = 0;

  FieldTest() {
    con.screen().set_colour("w/b, w/r+,,,gr/gr+");
    con.screen().set_colour("w/b+");
  }
  void contribution_field() {
    con.output().write_text(6, 18, "Your IRA at Age 60, Assuming That $");
    con.fields().create_field(&base, "99,999");
  }
  void rate_and_age_fields() {
    con.output().write_text(15, 20, "Enter Yearly Intrest Rate:   ");
    con.fields().create_field(&rate, "99.9");
    con.output().write_text(16, 20, "Enter Starting AGE to Begin: ");
    con.fields().create_field(&age, "99");
  }
  std::string shown(int row, int col, int n) const {
    return row_text(con.screen().cells(), row)
        .substr(static_cast<std::size_t>(col), static_cast<std::size_t>(n));
  }
  // Records what a field shows when the edit next waits for a key.
  void snapshot(std::string& into, int row, int col, int n) {
    vp.keyboard.then([this, &into, row, col, n] { into = shown(row, col, n); });
  }
};

TEST_F(FieldTest, FieldStartsOneColumnAfterTheTextAndShowsUnselected) {
  contribution_field();
  EXPECT_EQ(shown(6, 54, 6), " 2,000");
  EXPECT_EQ(row_attributes(con.screen().cells(), 6, 54, 6), attributes_of(0x6E, 6));
  EXPECT_EQ(con.screen().attribute(), 0x1F);  // back to the standard colour
  EXPECT_EQ(con.screen().col(), 60);
}

TEST_F(FieldTest, TypingBlanksANumberFieldFirstAndStoresOnLeaving) {
  contribution_field();
  std::string during;
  vp.keyboard.type("2500");
  snapshot(during, 6, 54, 6);
  vp.keyboard.key(key::kEnter);
  con.fields().edit_fields();
  EXPECT_EQ(during, "25,00 ");
  EXPECT_EQ(base, 2500);
  EXPECT_EQ(shown(6, 54, 6), " 2,500");
  EXPECT_EQ(row_attributes(con.screen().cells(), 6, 54, 6), attributes_of(0x6E, 6));
  EXPECT_EQ(con.screen().row(), 23);
  EXPECT_EQ(con.screen().col(), 0);
}

TEST_F(FieldTest, FieldIsEnhancedWhileEditedWithTheCursorOnItsFirstPlace) {
  contribution_field();
  int cursor_row = -1, cursor_col = -1;
  std::vector<std::uint8_t> attrs;
  vp.keyboard.then([&] {
    attrs = row_attributes(con.screen().cells(), 6, 54, 6);
    cursor_row = con.screen().row();
    cursor_col = con.screen().col();
  });
  vp.keyboard.key(key::kEnter);
  con.fields().edit_fields();
  EXPECT_EQ(attrs, attributes_of(0x4F, 6));
  EXPECT_EQ(cursor_row, 6);
  EXPECT_EQ(cursor_col, 54);
  EXPECT_EQ(base, 2000);
}

TEST_F(FieldTest, RateFieldPointAndFillingTheField) {
  struct Case {
    const char* keys;
    double rate;
    double age;
  } cases[] = {
      {"7.5\r", 7.5, 0},    // "." moves past the point; 5 fills the field and leaves it
      {"7529\r", 75.2, 9},  // the 2 fills the field; the 9 goes to the age field
      {".5\r", 0.5, 0},     // a point first
      {"-.5\r", -0.5, 0},   // a leading minus stays through the point
      {"\r-5", 0, -5},      // the age field takes a sign
      {"12.\r\r", 12, 0},   // a point on the last integer place
  };
  for (const auto& c : cases) {
    rate = 0;
    age = 0;
    con.fields().discard_fields();
    rate_and_age_fields();
    vp.keyboard.type(c.keys);
    con.fields().edit_fields();
    EXPECT_DOUBLE_EQ(rate, c.rate) << c.keys;
    EXPECT_DOUBLE_EQ(age, c.age) << c.keys;
    EXPECT_TRUE(vp.keyboard.script_done()) << c.keys;
  }
}

TEST_F(FieldTest, EscapeKeepsTheTypedTextOnScreenAndTheEntryValue) {
  contribution_field();
  rate_and_age_fields();
  vp.keyboard.type("5").key(key::kEscape);
  con.fields().edit_fields();
  EXPECT_EQ(base, 2000);
  EXPECT_EQ(shown(6, 54, 6), "     5");
  EXPECT_EQ(row_attributes(con.screen().cells(), 6, 54, 6), attributes_of(0x6E, 6));
  EXPECT_TRUE(vp.keyboard.script_done());
}

TEST_F(FieldTest, EscapeInALaterFieldKeepsEarlierFields) {
  contribution_field();
  rate_and_age_fields();
  vp.keyboard.type("3000\r").type("9").key(key::kEscape);
  con.fields().edit_fields();
  EXPECT_EQ(base, 3000);
  EXPECT_EQ(rate, 0);
}

TEST_F(FieldTest, MovesBetweenFields) {
  contribution_field();
  rate_and_age_fields();
  // Up on the first field stays; Down twice reaches the age field and Down stays
  // there; Ctrl+Home goes back to the first; PgDn ends the edit.
  vp.keyboard.key(key::kUp).type("1").key(key::kDown).key(key::kDown).type("4");
  vp.keyboard.key(key::kDown).type("2").key(key::kCtrlHome).type("7").key(key::kPgDn);
  con.fields().edit_fields();
  EXPECT_EQ(base, 7);
  EXPECT_EQ(rate, 0);
  EXPECT_EQ(age, 2);
}

TEST_F(FieldTest, EditingKeysWithinAField) {
  struct Case {
    std::vector<int> keys;
    double expected;
  } cases[] = {
      // Home then overwrite: no blanking once another key came first.
      {{key::kHome, '9', key::kEnter}, 92000},
      // Backspace at the first place changes nothing.
      {{key::kBackspace, key::kEnter}, 2000},
      // Delete shifts the run up to the comma left: " 2,000" -> "2 ,000", read as 2.
      {{key::kDelete, key::kEnter}, 2},
      {{key::kRight, key::kDelete, key::kEnter}, 0},
      // End goes after the last non-blank: the field is full, so onto the last place;
      // the 5 fills the field and leaves it.
      {{key::kEnd, '5'}, 2005},
      // Right, right passes over the comma; Backspace deletes the 2.
      {{key::kRight, key::kRight, key::kBackspace, key::kEnter}, 0},
      // Ctrl+Y blanks from the cursor to the end.
      {{key::kRight, key::kRight, key::kCtrlY, key::kEnter}, 2},
      // Insert shifts the run right; its last character is lost.
      {{key::kInsert, key::kRight, key::kRight, '1', key::kInsert, key::kEnter}, 2100},
      // Ctrl+U puts the entry value back and enters the field again.
      {{'5', key::kCtrlU, key::kEnter}, 2000},
      // Words: "2,000" is one word; Ctrl+Left from its end goes to its start, and
      // Ctrl+Right from the leading blank to the same place.
      {{key::kEnd, key::kCtrlLeft, '7', key::kEnter}, 7000},
      {{key::kCtrlRight, '1', key::kEnter}, 1000},
  };
  for (const auto& c : cases) {
    base = 2000;
    con.fields().discard_fields();
    contribution_field();
    for (int k : c.keys) vp.keyboard.key(k);
    con.fields().edit_fields();
    std::string keys;
    for (int k : c.keys) keys += std::to_string(k) + " ";
    EXPECT_EQ(base, c.expected) << keys;
    EXPECT_TRUE(vp.keyboard.script_done()) << keys;
    if (con.fields().insert_mode()) vp.keyboard.key(key::kInsert);
  }
}

TEST_F(FieldTest, InsertIndicatorFollowsInsertMode) {
  contribution_field();
  std::string on, off;
  vp.keyboard.key(key::kInsert);
  snapshot(on, 0, 60, 3);
  vp.keyboard.key(key::kInsert);
  snapshot(off, 0, 60, 3);
  vp.keyboard.key(key::kEnter);
  con.fields().edit_fields();
  EXPECT_EQ(on, "Ins");
  EXPECT_EQ(off, "   ");
  EXPECT_EQ(row_attributes(con.screen().cells(), 0, 60, 3), attributes_of(0x1F, 3));
}

TEST_F(FieldTest, ChoiceFieldStaysUntilTheConditionHolds) {
  std::string choice = " ";
  con.output().write_text(23, 12, "Enter [E] to EXIT, [N] for NEW Value, or [P] to PRINT");
  con.fields().create_field(&choice, "!",
                            [&] { return choice == "E" || choice == "N" || choice == "P"; });
  EXPECT_EQ(con.screen().col(), 67);
  std::string after_x;
  vp.keyboard.type("x");
  snapshot(after_x, 23, 66, 1);
  vp.keyboard.key(key::kEnter).type("p");
  con.fields().edit_fields();
  EXPECT_EQ(after_x, "X");
  EXPECT_EQ(choice, "P");
  EXPECT_EQ(shown(23, 66, 1), "P");
}

TEST_F(FieldTest, EscapeOnTheChoiceLeavesTheBlank) {
  std::string choice = " ";
  con.fields().create_field(&choice, "!", [&] { return choice == "E"; });
  vp.keyboard.key(key::kEscape);
  con.fields().edit_fields();
  EXPECT_EQ(choice, " ");
}

TEST_F(FieldTest, TextFieldsKeepTheirTailAndObeyThePicture) {
  std::string text = "abcdef";
  con.fields().create_field(&text, "!!9");
  vp.keyboard.type("xyq1");
  con.fields().edit_fields();
  EXPECT_EQ(text, "XY1def");
}

TEST_F(FieldTest, EditWithNoFieldsEndsAtOnceWithTheCursorOnRow23) {
  con.output().position(5, 5);
  con.fields().edit_fields();
  EXPECT_EQ(vp.keyboard.waits(), 0);
  EXPECT_EQ(con.screen().row(), 23);
  EXPECT_EQ(con.screen().col(), 0);
}

TEST_F(FieldTest, IgnoredKeysDoNotCountAsTheFirstKey) {
  // A refused letter or a key outside the table changes nothing, so the first
  // digit typed afterwards still clears the number field.
  for (int ignored : {int('a'), key::kTab, key::kF1}) {
    base = 2000;
    con.fields().discard_fields();
    contribution_field();
    vp.keyboard.key(ignored).type("5").key(key::kEnter);
    con.fields().edit_fields();
    EXPECT_EQ(base, 5) << ignored;
  }
}

TEST_F(FieldTest, PicturesWithoutPlaceholdersTakeNothing) {
  std::string text = "ab";
  con.fields().create_field(&text, "()");
  for (int k : {key::kInsert, key::kEnd, int('x'), key::kCtrlLeft, int('y'), key::kCtrlRight,
                int('z'), key::kDelete, key::kBackspace, key::kInsert, key::kEnter})
    vp.keyboard.key(k);
  con.fields().edit_fields();
  EXPECT_EQ(text, "ab");
}

TEST_F(FieldTest, NoFieldIsCreatedWhileRoutedToThePrinter) {
  con.printer().route_to_printer();
  con.fields().create_field(&base, "99,999");
  con.printer().route_to_screen();
  con.fields().edit_fields();
  EXPECT_EQ(vp.keyboard.waits(), 0);
}

// The edit's key wait is the console's one: the rest of an animation's pauses,
// too short to show the screen for, passes before the edit waits.
TEST_F(FieldTest, TheEditLetsOwedAnimationTimePassFirst) {
  contribution_field();
  const auto start = vp.clock.elapsed();
  con.pause(1, std::chrono::milliseconds(10));
  ASSERT_EQ(vp.display.presents(), 0);  // owed, not yet shown
  vp.keyboard.key(key::kEnter);
  con.fields().edit_fields();
  EXPECT_EQ(vp.clock.elapsed() - start, std::chrono::milliseconds(10));
}

}  // namespace
}  // namespace ira::console
