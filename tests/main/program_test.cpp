/*
 * Plays scripted keyboard input into the whole program and checks what its screen shows, cell by
 * cell. Keys are queued before `run()` is called, and a callback given to `at_next_wait` sees the
 * screen once the keys queued ahead of it are used up, so the order of these calls is the order of
 * events. Values a callback reads are copied into locals and mostly compared after `run()`
 * returns. The expected totals come from a few worked examples that several tests share, all
 * ending at age 60.
 */
#include <gtest/gtest.h>

#include <algorithm>

#include "main/texts.h"
#include "program_run.h"

namespace ira::main {
namespace {

using console::CellBuffer;
using console::key::kEnter;
using console::key::kEscape;
using ira::testing::ProgramRun;
using ira::testing::shows_at;

// Contribution kept, rate 8.0, age 30: the worked example.
void type_worked_example(ProgramRun& r) {
  // The rate and the age need no Enter: each field goes on by itself once it is full, so "8.0" and
  // "30" typed in a row land in two fields.
  r.vp.keyboard.key(kEnter).type("8.0").type("30");
}

// The entry screen as first painted: its texts and frame corners, the colours
// they are shown in, and the cursor in the contribution field.
void expect_first_paint(ProgramRun& r) {
  // Rows and columns count from 0. The corner entries pin both frames: the outer one runs from row
  // 1, column 10 to row 22, column 69, the inner one from row 14, column 12 to row 21, column 67.
  const struct {
    int row, col;
    std::string_view text;
  } texts[] = {{2, 13, kTitleLine},
               {3, 13, kContactLine},
               {5, 20, "This Program Will Compute the Value of"},
               {6, 18, "Your IRA at Age 60, Assuming That $  2,000"},
               {7, 22, "is Added at the First of Each Year."},
               {9, 22, " Intrest is Compounded **Monthly** "},
               {11, 20, "The Yearly Intrest Rate, Starting Age,"},
               {12, 19, "and IRA Contribution are User Selectable."},
               {1, 10, "\xC9"},
               {22, 69, "\xBC"},
               {14, 12, "\xDA\xC4"},
               {21, 67, "\xD9"}};
  for (const auto& t : texts) EXPECT_TRUE(shows_at(r.cells(), t.row, t.col, t.text));
  // An attribute holds the background in its high four bits and the foreground in its low four:
  // 0x17 is background 1, blue, with foreground 7, white.
  const struct {
    int row, col, attr;
    const char* what;
  } colours[] = {{2, 13, 0x5F, "the title"},
                 {5, 20, 0x17, "the description"},
                 {6, 55, 0x4F, "the contribution, being edited"},
                 {9, 22, 0x30, "the compounding"},
                 {1, 10, 0x1F, "the outer frame"},
                 {0, 0, 0x17, "the screen, cleared in white on blue"}};
  for (const auto& c : colours) EXPECT_EQ(r.attr(c.row, c.col), c.attr) << c.what;
  // The field is six cells wide from column 54 and right-aligned, so the cursor stands on the
  // blank before the 2 of " 2,000", which is at column 55.
  EXPECT_EQ(r.con.screen().row(), 6);
  EXPECT_EQ(r.con.screen().col(), 54);
}

TEST(Program, FirstPaintOfTheEntryScreen) {
  ProgramRun r;
  // Set inside the callback, because its expectations would count for nothing if the program never
  // came to wait for a key.
  bool checked = false;
  r.at_next_wait([&] {
    checked = true;
    expect_first_paint(r);
  });
  // No exit key is queued, so the run ends when the keys are used up.
  EXPECT_EQ(r.run(), ProgramRun::End::kScriptEnded);
  EXPECT_TRUE(checked);
}

// Every row that differs from the screen shown before is among the rows the
// presented screen names as written, through editing, the printer box with its
// shadow opening and closing, a new pass and the exit: a display may look at those
// rows alone.
TEST(Program, EachPresentedScreenNamesEveryRowItChanges) {
  ProgramRun r;
  r.vp.display.set_recording(true);
  r.vp.printer.set_status(0x10);  // not ready: the readiness box opens
  r.vp.keyboard.type("5").key(console::key::kBackspace).key(kEnter);
  type_worked_example(r);
  // P meets the printer that is not ready and opens the box, and Escape closes it into a new pass.
  // Two Enters keep the contribution and the rate, 40 becomes the age, and E leaves.
  r.vp.keyboard.type("p").key(kEscape).key(kEnter).key(kEnter).type("40").type("e");
  r.run();
  const auto& shown = r.vp.display.snapshots();
  // Keeps the loop below from passing on a nearly empty recording.
  ASSERT_GT(shown.size(), 20u);
  // The first screen has no predecessor to differ from, so it must name all rows.
  EXPECT_EQ(shown[0].changed_rows, platform::kAllRows);
  for (std::size_t f = 1; f < shown.size(); ++f) {
    for (int row = 0; row < platform::kRows; ++row) {
      // A cell takes two bytes, so a row starts at 2 * kCols * row. The same offset is used in the
      // previous screen.
      const auto at = shown[f].cells.begin() + std::ptrdiff_t{2} * platform::kCols * row;
      const bool differs = !std::equal(at, at + std::ptrdiff_t{2} * platform::kCols,
                                       shown[f - 1].cells.begin() + (at - shown[f].cells.begin()));
      if (differs) {
        // Checked in one direction only: a row may be named as written without having changed, but
        // a changed row that is not named would stay stale on a display that trusts the mask.
        EXPECT_NE(shown[f].changed_rows >> row & 1U, 0U)
            << "presented screen " << f << ", row " << row;
      }
    }
  }
}

TEST(Program, WorkedExampleShowsTheTotalAndExitClearsTheScreen) {
  ProgramRun r;
  type_worked_example(r);
  r.at_next_wait([&] {
    EXPECT_TRUE(shows_at(r.cells(), 15, 20, "Enter Yearly Intrest Rate:     8.0"));
    EXPECT_TRUE(shows_at(r.cells(), 16, 20, "Enter Starting AGE to Begin:  30"));
    EXPECT_TRUE(shows_at(r.cells(), 19, 17, "Total Value of IRA at Age 60: $ ****259,288.05"));
    EXPECT_EQ(r.attr(19, 49), 0x6E);
    // The text runs from column 12 to column 66, and its last blank is the cell where the choice
    // is typed.
    EXPECT_TRUE(
        shows_at(r.cells(), 23, 12, "Enter [E] to EXIT, [N] for NEW Value, or [P] to PRINT  "));
    EXPECT_EQ(r.attr(23, 66), 0x4F);
  });
  // Queued after the callback, so the checks above see the result screen before E clears it.
  r.vp.keyboard.type("e");
  EXPECT_EQ(r.run(), ProgramRun::End::kExit);
  for (int row = 0; row < CellBuffer::kRows; ++row)
    EXPECT_EQ(r.text(row, 0, CellBuffer::kCols), std::string(CellBuffer::kCols, ' ')) << row;
  EXPECT_EQ(r.attr(12, 40), 0x1F);
}

TEST(Program, TotalsOfTheWorkedExamples) {
  // One string holds all the keys, with \r as Enter: "3000\r10.055" is contribution 3000, rate
  // 10.0, age 55. At age 59 one contribution earns one year of monthly interest, 2,000 * (1 +
  // 0.08/12)^12 = 2,166.00. At rate 0 from age 30 the total is just 30 * 2,000.
  const struct {
    const char* keys;  // contribution, rate, age
    const char* total;
  } cases[] = {
      {"\r8.030", "****259,288.05"},
      {"\r8.059", "******2,166.00"},
      {"\r0.030", "*****60,000.00"},
      {"3000\r10.055", "*****20,423.85"},
      {"1500\r5.540", "*****56,089.28"},
      // 60 and above: nothing is projected, and the total shows 0.
      {"\r8.060", "**********0.00"},
  };
  for (const auto& c : cases) {
    ProgramRun r;
    r.vp.keyboard.type(c.keys);
    std::string total;
    // The total field is 14 cells wide from column 49 and filled with asterisks on the left. If
    // the callback never ran, `total` would stay empty and fail the comparison.
    r.at_next_wait([&] { total = r.text(19, 49, 14); });
    r.run();
    EXPECT_EQ(total, c.total) << c.keys;
  }
}

TEST(Program, ContributionZeroSwitchesToNoYearlyContributions) {
  ProgramRun r;
  std::string offered;
  r.vp.keyboard.type("0\r");
  // A contribution of 0 is not taken as an amount: the same field is offered again with 2,000 in
  // it.
  r.at_next_wait([&] { offered = r.text(6, 54, 6); });
  type_worked_example(r);
  std::string total;
  r.at_next_wait([&] { total = r.text(19, 49, 14); });
  // Three Enters accept the contribution, rate and age of the first pass, so an equal total shows
  // that the mode has survived the new pass.
  r.vp.keyboard.type("N").type("\r\r\r");
  std::string second;
  r.at_next_wait([&] { second = r.text(19, 49, 14); });
  r.run();
  EXPECT_EQ(offered, " 2,000");
  // A single deposit of 2,000 growing for 30 years, against 259,288.05 when 2,000 is added each
  // year.
  EXPECT_EQ(total, "*****21,871.46");
  EXPECT_EQ(second, "*****21,871.46");  // the mode holds for the rest of the run
  EXPECT_EQ(r.program.state().BYPASS, 1);
}

TEST(Program, NewValuesKeepThePreviousResultOnScreenAndOfferThePreviousInputs) {
  ProgramRun r;
  type_worked_example(r);
  r.vp.keyboard.type("n");
  r.at_next_wait([&] {
    EXPECT_TRUE(shows_at(r.cells(), 6, 54, " 2,000"));
    EXPECT_TRUE(shows_at(r.cells(), 15, 50, " 8.0"));
    EXPECT_TRUE(shows_at(r.cells(), 16, 50, "30"));
    EXPECT_TRUE(shows_at(r.cells(), 19, 49, "****259,288.05"));
    // The choice is shown in upper case although a small n was typed.
    EXPECT_TRUE(shows_at(r.cells(), 23, 66, "N"));
  });
  r.vp.keyboard.key(kEnter).key(kEnter).type("40");
  std::string total;
  r.at_next_wait([&] { total = r.text(19, 49, 14); });
  r.run();
  EXPECT_EQ(total, "****102,475.92");
}

TEST(Program, ChoiceRefusesOtherLettersAndEscapeStartsANewPass) {
  ProgramRun r;
  type_worked_example(r);
  r.vp.keyboard.type("x");
  std::string after_x;
  // The refused letter stays visible in the choice cell while the program goes on waiting there.
  r.at_next_wait([&] { after_x = r.text(23, 66, 1); });
  r.vp.keyboard.key(kEscape);
  // No screen position is -1, so a callback that never ran cannot pass.
  int row = -1, col = -1;
  r.at_next_wait([&] {
    row = r.con.screen().row();
    col = r.con.screen().col();
  });
  r.run();
  EXPECT_EQ(after_x, "X");
  EXPECT_EQ(row, 6);  // back in the contribution field
  EXPECT_EQ(col, 54);
}

TEST(Program, EscapeInTheEntryFieldsGoesOnWithTheValuesAsTheyStand) {
  ProgramRun r;
  r.vp.keyboard.type("5").key(kEscape);  // contribution edit ended, 2000 kept
  r.vp.keyboard.type("6").key(kEscape);  // rate edit ended, 0 kept
  std::string total;
  r.at_next_wait([&] { total = r.text(19, 49, 14); });
  r.run();
  // The age was never typed and stays 0: 60 yearly contributions of 2,000 at rate 0 make 120,000.
  EXPECT_EQ(total, "****120,000.00");
}

TEST(Program, EditingKeysAcrossTheFields) {
  namespace k = console::key;
  ProgramRun r;
  // " 2,000" -> "40,105" with movement, deletion and insert keys.
  for (int key : {k::kRight, k::kRight, k::kLeft, k::kDelete, k::kHome}) r.vp.keyboard.key(key);
  r.vp.keyboard.type("40");
  for (int key : {k::kEnd, k::kBackspace, k::kBackspace, k::kInsert}) r.vp.keyboard.key(key);
  r.vp.keyboard.type("1").key(k::kCtrlLeft).key(k::kCtrlRight).type("5");
  // Down to the age, 3, back to the rate with Ctrl+Home, then rate and age.
  r.vp.keyboard.key(k::kDown).type("3").key(k::kCtrlHome).type("8.0").type("30");
  std::string base, total;
  r.at_next_wait([&] {
    base = r.text(6, 54, 6);
    total = r.text(19, 49, 14);
  });
  r.run();
  EXPECT_EQ(base, "40,105");
  // Totals grow in proportion to the contribution: 259,288.0544 * 40,105 / 2,000 = 5,199,373.71.
  // This figure therefore also proves that the rate ended as 8.0 and the age as 30, despite the 3
  // typed on the way.
  EXPECT_EQ(total, "**5,199,373.71");
}

}  // namespace
}  // namespace ira::main
