/*
 * Prints the yearly report through the whole program and compares the bytes the printer received
 * with lines built here independently. `header`, `row` and `printed` build the expected report,
 * `print_with` types the inputs and asks for it, and `printed_lines` cuts the received bytes into
 * rows. The failure tests first record one undisturbed run, then break the same report at chosen
 * byte offsets and demand identical paper and an identical screen. As in the other program tests,
 * keys and callbacks are queued in order and take effect only in `run()`.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <ostream>
#include <string>
#include <vector>

#include "main/texts.h"
#include "printed_lines.h"
#include "program_run.h"

namespace ira::main {
namespace {

using console::CellBuffer;
using console::key::kEnter;
using console::key::kEscape;
using ira::testing::printed_lines;
using ira::testing::ProgramRun;
using ira::testing::shows_at;
using ira::testing::text_at;

// The report's header as printed rows 0 to 18 for a rate, an age and a contribution.
std::vector<std::string> header(const std::string& rate, const std::string& age,
                                const std::string& base) {
  // Lines not assigned below stay empty and are printed as bare line ends, which gives the header
  // its blank rows.
  std::vector<std::string> lines(19);
  lines[3] = std::string(4, ' ') + std::string(kReportContactLine);
  lines[5] = std::string(11, ' ') + "This Program Will Compute the Value of Your IRA at Age 60,";
  lines[6] =
      std::string(11, ' ') + "Assuming That $  " + base + " is Added at the First of Each Year.";
  lines[8] = std::string(20, ' ') + "   Intrest is Compounded **Monthly**";
  lines[10] = std::string(11, ' ') + "The Yearly Intrest Rate, Starting Age to Begin Computing,";
  lines[11] = std::string(11, ' ') + "    and Yearly IRA Contribution are User Selectable.     ";
  // `rate` must come with the padding of its four-cell field, as in " 8.0", because the brackets
  // enclose the field and not the number.
  lines[13] = std::string(15, ' ') + "Yearly Intrest Rate Entered Was: [ " + rate + " ] Per Cent.";
  lines[15] =
      std::string(12, ' ') + "Starting AGE to Begin Computation Was: [ " + age + " ] Years Old.";
  lines[17] = std::string(10, ' ') + std::string(59, '*');
  lines[18] = "  ";  // a blank written at column 1
  return lines;
}

// `invested` must be padded to six characters and `total` to fourteen. With a two-digit age the
// invested amount starts at column 23: 10 blanks plus the 13 characters of "At Age 31, $ ". The
// age itself is not padded.
std::string row(int age, const std::string& invested, const std::string& total) {
  return std::string(10, ' ') + "At Age " + std::to_string(age) + ", $ " + invested +
         " Was invested. TOTAL Return is $ " + total + " .";
}

// Printed lines joined as the printer receives them, with the closing eject.
std::string printed(const std::vector<std::string>& lines) {
  std::string bytes;
  // The line end goes in front of every line but the first, so the last line is closed by the
  // eject alone: "a" and "b" become "a\r\nb\f\r".
  for (std::size_t i = 0; i < lines.size(); ++i) bytes += (i ? "\r\n" : "") + lines[i];
  return bytes + "\f\r";
}

// Types contribution, rate and age, then P.
void print_with(ProgramRun& r, const char* base, const char* rate, const char* age) {
  // An empty `base` keeps the contribution on offer, since Enter follows at once. Rate and age get
  // no Enter because a full field goes on by itself. A rate of "\r" keeps the rate on offer.
  r.vp.keyboard.type(base).key(kEnter).type(rate).type(age).type("p");
}

TEST(Report, WorkedExampleByteForByte) {
  ProgramRun r;
  print_with(r, "", "8.0", "30");
  r.vp.keyboard.type("e");
  EXPECT_EQ(r.run(), ProgramRun::End::kExit);
  std::vector<std::string> lines = header(" 8.0", "30", "2,000");
  const char* totals[] = {"******2,166.00", "****259,288.05"};
  lines.push_back(row(31, " 2,000", totals[0]));
  const std::string bytes = r.vp.printer.text();
  // First row and the whole header exactly; the last row on printer row 48.
  EXPECT_EQ(bytes.substr(0, printed(lines).size() - 2),
            printed(lines).substr(0, printed(lines).size() - 2));
  const auto rows = printed_lines(bytes);
  // Fatal, because the rows are indexed below. 19 header rows and 30 years, single spaced, make
  // 49.
  ASSERT_EQ(rows.size(), 49u);
  // The eject contains no line end, so it stays attached to the last row when the bytes are split.
  EXPECT_EQ(rows[48], row(60, "60,000", totals[1]) + "\f\r");
  EXPECT_EQ(rows[20], row(32, " 4,000", "******4,511.77"));
  EXPECT_EQ(r.vp.printer.jobs_begun(), 1);
  EXPECT_EQ(r.vp.printer.jobs_ended(), 1);
}

TEST(Report, SpacingDependsOnTheNumberOfYears) {
  // Single spacing starts right under the header at row 19, so 23 years end at 19 + 22 = 41.
  // Double spacing leaves a blank row before each entry, so 22 years start at row 20 and end at 20
  // + 2 * 21 = 62.
  const struct {
    const char* age;
    int first_row, last_row, rows;
  } cases[] = {
      {"37", 19, 41, 23},  // 23 years: single spacing
      {"38", 20, 62, 22},  // 22 years: double spacing
      {"59", 20, 20, 1},
      {"00", 19, 78, 60},
  };
  for (const auto& c : cases) {
    ProgramRun r;
    print_with(r, "", "8.0", c.age);
    r.vp.keyboard.type("e");
    r.run();
    const auto rows = printed_lines(r.vp.printer.text());
    std::vector<int> table;
    // The search depends on the capital A: the header has "at Age 60" in small letters and must
    // not be counted as a table row.
    for (std::size_t i = 0; i < rows.size(); ++i)
      if (rows[i].find("At Age") != std::string::npos) table.push_back(static_cast<int>(i));
    ASSERT_EQ(static_cast<int>(table.size()), c.rows) << c.age;
    EXPECT_EQ(table.front(), c.first_row) << c.age;
    EXPECT_EQ(table.back(), c.last_row) << c.age;
    const std::string bytes = r.vp.printer.text();
    // Even the report of 79 rows is ejected just once, at its end.
    EXPECT_EQ(std::count(bytes.begin(), bytes.end(), '\f'), 1) << c.age;
  }
}

TEST(Report, AgeFiftyNineGivesOneRow) {
  ProgramRun r;
  print_with(r, "", "8.0", "59");
  r.vp.keyboard.type("e");
  r.run();
  const auto rows = printed_lines(r.vp.printer.text());
  // 19 header rows, the blank row of double spacing, and the one table row.
  ASSERT_EQ(rows.size(), 21u);
  EXPECT_EQ(rows[20], row(60, " 2,000", "******2,166.00") + "\f\r");
}

TEST(Report, AgeSixtyPrintsTheHeaderAndEjects) {
  ProgramRun r;
  print_with(r, "", "8.0", "60");
  r.vp.keyboard.type("e");
  r.run();
  // With no years left to compute there is no table, and the eject follows directly on the
  // header's last line.
  EXPECT_EQ(r.vp.printer.text(), printed(header(" 8.0", "60", "2,000")));
}

TEST(Report, NoYearlyContributionsKeepTheInvestedAmount) {
  ProgramRun r;
  // Entering 0 first switches yearly contributions off. The field is then offered again, and the
  // 3000 typed next becomes the single deposit.
  r.vp.keyboard.type("0\r");
  print_with(r, "3000", "8.0", "57");
  r.vp.keyboard.type("e");
  r.run();
  const auto rows = printed_lines(r.vp.printer.text());
  ASSERT_EQ(rows.size(), 25u);
  // One deposit of 3,000 grows by about 8.3 per cent a year: 3,000 * 1.083 = 3,249.00. Three years
  // are double spaced, hence rows 20, 22 and 24.
  EXPECT_EQ(rows[20], row(58, " 3,000", "******3,249.00"));
  EXPECT_EQ(rows[22], row(59, " 3,000", "******3,518.66"));
  EXPECT_EQ(rows[24], row(60, " 3,000", "******3,810.71") + "\f\r");
}

TEST(Report, ContributionsGrowTheInvestedColumn) {
  ProgramRun r;
  print_with(r, "3000", "8.0", "57");
  r.vp.keyboard.type("e");
  r.run();
  const auto rows = printed_lines(r.vp.printer.text());
  ASSERT_EQ(rows.size(), 25u);
  // Column 23 is where the invested amount starts in a row with a two-digit age.
  EXPECT_TRUE(text_at(rows[20], 23, " 3,000"));
  EXPECT_TRUE(text_at(rows[22], 23, " 6,000"));
  EXPECT_TRUE(text_at(rows[24], 23, " 9,000"));
}

TEST(Report, AfterwardsTheAgeIsSixtyAndTheTotalIsTheUnroundedLastRow) {
  ProgramRun r;
  print_with(r, "", "8.0", "30");
  r.at_next_wait([&] {
    // Printing moves the starting age itself up to 60, so a later pass offers 60 and no longer the
    // 30 that was typed.
    EXPECT_EQ(r.program.state().AGEBGN, 60);
    // Compared exactly and not within a tolerance: even a reordering of the floating-point steps
    // that alters the last digit would fail here.
    EXPECT_EQ(r.program.state().TOTVAL, 259288.0544236826);
    EXPECT_EQ(r.program.state().YEARCMPT, 0);
    EXPECT_TRUE(shows_at(r.cells(), 23, 0,
                         std::string(15, ' ') + "Enter [E] to EXIT or [N] for NEW Value  "));
    EXPECT_TRUE(shows_at(r.cells(), 19, 49, "****259,288.05"));  // the result screen stays
  });
  r.vp.keyboard.type("p");              // P is no longer offered: the cursor stays
  r.vp.keyboard.type("n").key(kEnter);  // the age field is shown again after the contribution
  std::string age;
  r.at_next_wait([&] { age = r.text(16, 50, 2); });
  r.run();
  EXPECT_EQ(age, "60");
}

TEST(Report, TwoReportsInOneRunEachStartAtTheTopOfTheForm) {
  ProgramRun r;
  print_with(r, "", "8.0", "59");
  r.vp.keyboard.type("n");
  // The rate is kept with Enter, but 59 has to be typed again, as the first report has left the
  // age at 60.
  print_with(r, "", "\r", "59");
  r.vp.keyboard.type("e");
  r.run();
  std::vector<std::string> one = header(" 8.0", "59", "2,000");
  // The blank row that double spacing puts before the only table row.
  one.push_back("");
  one.push_back(row(60, " 2,000", "******2,166.00"));
  EXPECT_EQ(r.vp.printer.text(), printed(one) + printed(one));
  EXPECT_EQ(r.vp.printer.jobs_ended(), 2);
}

// The worked example printed without a fault: the printer's bytes, and the screen's
// characters and attributes when the final choice is asked.
struct FaultFree {
  std::string bytes;
  std::vector<std::string> rows;
  std::string attributes;
};

// One character per cell, row after row, so a cell's index is (row - from_row) * kCols + col.
std::string screen_attributes(const ProgramRun& r, int from_row) {
  std::string attrs;
  for (int row = from_row; row < CellBuffer::kRows; ++row)
    for (int col = 0; col < CellBuffer::kCols; ++col) attrs += static_cast<char>(r.attr(row, col));
  return attrs;
}

const FaultFree& fault_free_worked_example() {
  // Built on the first call and shared by all the parameterized cases, so the reference run
  // happens once. The returned reference stays valid to the end of the program.
  static const FaultFree reference = [] {
    FaultFree f;
    ProgramRun r;
    print_with(r, "", "8.0", "30");
    r.at_next_wait([&] {
      for (int row = 0; row < CellBuffer::kRows; ++row)
        f.rows.push_back(r.text(row, 0, CellBuffer::kCols));
      // Row 0 is left out: the retry prompt appears there, and clearing it can leave another
      // attribute behind than an undisturbed run does.
      f.attributes = screen_attributes(r, 1);
    });
    r.vp.keyboard.type("e");
    // The callback writes into `f` by reference, so the run has to finish before `f` is returned.
    r.run();
    f.bytes = r.vp.printer.text();
    return f;
  }();
  return reference;
}

// Where a printer failure hits the worked example's report.
enum class FailAt { kFirstByte, kInsideTheHeader, kInsideARow, kFormFeed, kLastByte };

const char* fail_at_name(FailAt at) {
  // There is no default case, so a compiler can warn when a new enumerator is missing here. The
  // names become parts of test names, which allow only letters, digits and underscores.
  switch (at) {
    case FailAt::kFirstByte:
      return "FirstByte";
    case FailAt::kInsideTheHeader:
      return "InsideTheHeader";
    case FailAt::kInsideARow:
      return "InsideARow";
    case FailAt::kFormFeed:
      return "FormFeed";
    case FailAt::kLastByte:
      return "LastByte";
  }
  return "?";
}

// GoogleTest finds this by argument-dependent lookup and prints the name instead of a bare number.
void PrintTo(FailAt at, std::ostream* os) {
  *os << fail_at_name(at);
}

// Offsets count from the first byte of the report and are searched for in the reference bytes, so
// they follow when a header text changes length. The texts searched for must occur in the
// reference.
std::size_t offset_of(FailAt at, const std::string& bytes) {
  switch (at) {
    case FailAt::kFirstByte:
      return 0;
    case FailAt::kInsideTheHeader:
      // The fourth letter of "This", in the first line of the description.
      return bytes.find("This Program") + 3;
    case FailAt::kInsideARow:
      // Counted from "At Age 45, $ 30,000 Was", 20 is the W: 13 characters up to the amount, 6 for
      // the amount and one blank.
      return bytes.find("At Age 45") + 20;
    case FailAt::kFormFeed:
      return bytes.find('\f');
    case FailAt::kLastByte:
      return bytes.size() - 1;  // the CR of the eject
  }
  return 0;
}

// Failures one after the other, each answered with Y.
using FailureSequence = std::vector<FailAt>;

class ReportFailure : public ::testing::TestWithParam<FailureSequence> {};

TEST_P(ReportFailure, YPrintsTheRestOnThePrinterExactlyOnceAndNothingOnTheScreen) {
  const FaultFree& reference = fault_free_worked_example();
  const FailureSequence& failures = GetParam();
  ProgramRun r;
  // Armed before the report starts. Later failures are armed one at a time, each while the prompt
  // of the one before it is on the screen.
  r.vp.printer.fail_at(offset_of(failures[0], reference.bytes));
  print_with(r, "", "8.0", "30");
  std::vector<std::string> prompts;
  for (std::size_t i = 0; i < failures.size(); ++i) {
    // `i` is captured by value because the callbacks run inside `run()`, long after this loop has
    // ended.
    r.at_next_wait([&, i] {
      prompts.push_back(r.text(0, 0, CellBuffer::kCols));
      // The callback runs before the Y queued below it, so the next failure is in place when
      // printing resumes. Offsets within a sequence must rise, since the bytes before a failure
      // have already been printed.
      if (i + 1 < failures.size())
        r.vp.printer.fail_at(offset_of(failures[i + 1], reference.bytes));
    });
    r.vp.keyboard.type("y");
  }
  std::vector<std::string> rows;
  std::string attributes;
  r.at_next_wait([&] {
    for (int row = 0; row < CellBuffer::kRows; ++row)
      rows.push_back(r.text(row, 0, CellBuffer::kCols));
    attributes = screen_attributes(r, 1);
  });
  r.vp.keyboard.type("e");
  EXPECT_EQ(r.run(), ProgramRun::End::kExit);

  // A byte lost at a failure or sent twice after a retry would show up here as a difference.
  EXPECT_EQ(r.vp.printer.text(), reference.bytes);
  EXPECT_EQ(r.vp.printer.failures(), static_cast<int>(failures.size()));
  // 36 characters, 29 blanks and 15 more fill the whole row of 80, so remains of an earlier text
  // in row 0 would be noticed too.
  const std::string prompt =
      "Proc IRA60 line 0, printer not ready" + std::string(29, ' ') + "Retry? (Y/N)   ";
  EXPECT_EQ(prompts, std::vector<std::string>(failures.size(), prompt));
  // The screen is the fault-free one: row 0 cleared again (in the attribute of the
  // moment), no report text anywhere.
  EXPECT_EQ(rows, reference.rows);
  EXPECT_EQ(attributes, reference.attributes);
}

INSTANTIATE_TEST_SUITE_P(
    Offsets, ReportFailure,
    ::testing::Values(FailureSequence{FailAt::kFirstByte}, FailureSequence{FailAt::kInsideARow},
                      FailureSequence{FailAt::kFormFeed}, FailureSequence{FailAt::kLastByte},
                      FailureSequence{FailAt::kFirstByte, FailAt::kInsideTheHeader,
                                      FailAt::kInsideARow, FailAt::kFormFeed, FailAt::kLastByte}),
    [](const auto& info) {
      // A sequence reads as "FirstByteThenFormFeed", so each case has a distinct name that shows
      // its order.
      std::string name;
      for (const FailAt at : info.param)
        name += (name.empty() ? "" : "Then") + std::string(fail_at_name(at));
      return name;
    });

TEST(Report, AtMostOneWritePerPrintedLine) {
  ProgramRun r;
  // Age 0 gives the longest report: 60 table rows after 19 header rows.
  print_with(r, "", "8.0", "00");
  r.vp.keyboard.type("e");
  r.run();
  const std::string bytes = r.vp.printer.text();
  ASSERT_EQ(bytes.size(), 5449u);
  // The last line ends with the eject and has no line feed, hence the extra one.
  const auto lines = std::count(bytes.begin(), bytes.end(), '\n') + 1;
  EXPECT_LE(r.vp.printer.writes(), lines);
}

// 5,000 a year from age 30: the invested amount passes 99,999 at age 50.
TEST(Report, AnAmountTooLargeForItsColumnPrintsAsAsterisks) {
  ProgramRun r;
  print_with(r, "5000", "8.0", "30");
  r.vp.keyboard.type("e");
  r.run();
  const auto rows = printed_lines(r.vp.printer.text());
  ASSERT_EQ(rows.size(), 49u);
  EXPECT_TRUE(text_at(rows[6], 11, "Assuming That $  5,000"));
  // The totals are those of 2,000 a year, times 2.5.
  EXPECT_EQ(rows[37], row(49, "95,000", "****231,555.79"));
  EXPECT_EQ(rows[38], row(50, "******", "****256,189.80"));
  EXPECT_EQ(rows[48], row(60, "******", "****648,220.14") + "\f\r");
}

TEST(Report, FailureThenNoEndsTheProgram) {
  ProgramRun r;
  // An offset inside the header, well before the table begins.
  r.vp.printer.fail_at(100);
  print_with(r, "", "8.0", "30");
  r.vp.keyboard.type("N");
  // N ends the whole run with a result of its own, different from leaving with E. No E is queued.
  EXPECT_EQ(r.run(), ProgramRun::End::kUserEnded);
}

TEST(Report, NotReadyThenEscapePrintsNothingAndStartsANewPass) {
  ProgramRun r;
  r.vp.printer.set_status(0x10);
  print_with(r, "", "8.0", "30");
  std::string box;
  r.at_next_wait([&] { box = r.text(9, 23, 28); });
  // Escape in the box gives the report up and leads straight to the contribution field in row 6,
  // not back to the choice.
  r.vp.keyboard.key(kEscape);
  int row = -1;
  r.at_next_wait([&] { row = r.con.screen().row(); });
  r.run();
  EXPECT_EQ(box, "Printer apparantly not ready");
  EXPECT_EQ(r.vp.printer.text(), "");
  EXPECT_EQ(row, 6);
}

TEST(Report, PrinterMadeReadyWhileTheBoxIsShown) {
  ProgramRun r;
  r.vp.printer.set_status(0x10);
  print_with(r, "", "8.0", "59");
  // The action is queued between the P and the space, so the printer turns ready while the box is
  // open and the space makes the program go on with the report.
  r.vp.keyboard.then([&] { r.vp.printer.set_status(0x90); }).type(" ");
  r.vp.keyboard.type("e");
  EXPECT_EQ(r.run(), ProgramRun::End::kExit);
  EXPECT_EQ(printed_lines(r.vp.printer.text()).size(), 21u);
}

}  // namespace
}  // namespace ira::main
