// Printing from the real binary: into a file, to a device that fails every write,
// and to a printer that is not there.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "e2e_support.h"
#include "tmux_session.h"

namespace ira::e2e {
namespace {

std::string read_file(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// The printed form's lines, split at CR LF.
std::vector<std::string> form_lines(const std::string& bytes) {
  std::vector<std::string> lines(1);
  for (std::size_t i = 0; i < bytes.size(); ++i) {
    if (bytes.compare(i, 2, "\r\n") == 0) {
      lines.emplace_back();
      ++i;
    } else {
      lines.back() += bytes[i];
    }
  }
  return lines;
}

TEST(PrintingE2E, WorkedExampleIntoAFile) {
  TempDir dir;
  const std::string report = dir / "report.txt";
  TmuxSession s(printer_options(report));
  ASSERT_TRUE(enter_worked_example(s));
  s.type("p");
  ASSERT_TRUE(s.wait_until([&] {
    return column_of(s.row(23), "Enter [E] to EXIT or [N] for NEW Value") == 15;
  })) << s.row(23);

  const std::string bytes = read_file(report);
  ASSERT_FALSE(bytes.empty());
  // Every line ends in CR LF; the only form feed is the eject, FF CR, at the very end.
  for (std::size_t i = bytes.find('\n'); i != std::string::npos; i = bytes.find('\n', i + 1)) {
    ASSERT_TRUE(i > 0 && bytes[i - 1] == '\r') << "bare LF at byte " << i;
  }
  EXPECT_EQ(std::count(bytes.begin(), bytes.end(), '\f'), 1);
  ASSERT_TRUE(bytes.ends_with("\f\r")) << bytes.substr(bytes.size() - 10);

  const auto lines = form_lines(bytes);
  ASSERT_EQ(lines.size(), 49u);  // the last table row is on printer row 48
  EXPECT_EQ(lines[6], "           Assuming That $  2,000 is Added at the First of Each Year.");
  EXPECT_EQ(lines[19],
            "          At Age 31, $  2,000 Was invested. TOTAL Return is $ ******2,166.00 .");
  EXPECT_EQ(lines[48],
            "          At Age 60, $ 60,000 Was invested. TOTAL Return is $ ****259,288.05 .\f\r");

  // The result screen stays as it was; only the choice row changed.
  EXPECT_TRUE(contains(s.row(19), "$ ****259,288.05")) << s.row(19);
  EXPECT_TRUE(blank(s.row(0))) << s.row(0);
  s.type("e");
  ASSERT_TRUE(s.wait_for_exit());
  EXPECT_EQ(s.exit_status(), 0);
  expect_terminal_restored(s);
}

TEST(PrintingE2E, DeviceThatFailsEveryWriteAsksToRetryUntilN) {
  TmuxSession s(printer_options("/dev/full"));
  ASSERT_TRUE(enter_worked_example(s));
  const auto prompt_shown = [&] {
    const std::string r = s.row(0);
    return r.starts_with("Proc IRA60 line 0, printer not ready") &&
           column_of(r, "Retry? (Y/N)") == 65;
  };
  s.type("p");
  ASSERT_TRUE(s.wait_until(prompt_shown)) << s.row(0);
  // Other keys are ignored; Y sends again, the device fails again, the prompt is back.
  s.type("x");
  s.type("Y");
  ASSERT_TRUE(s.wait_until(prompt_shown)) << s.row(0);
  s.type("y");
  ASSERT_TRUE(s.wait_until(prompt_shown)) << s.row(0);
  // Neither Y nor the ignored key ended the program.
  EXPECT_FALSE(s.wait_for_exit(std::chrono::milliseconds(300)));
  s.type("N");
  ASSERT_TRUE(s.wait_for_exit());
  EXPECT_LT(s.exit_status(), 128);  // ended by the program, not by a crash
  expect_terminal_restored(s);
}

TEST(PrintingE2E, MissingPrinterShowsTheReadinessBoxAndEscapeGivesUp) {
  TmuxSession s(printer_options("/nonexistent-dir/x"));
  ASSERT_TRUE(enter_worked_example(s));
  s.type("p");
  ASSERT_TRUE(s.wait_until([&] {
    return column_of(s.row(9), "Printer apparantly not ready") == 23 &&
           column_of(s.row(13), "Press a key...") == 23;
  })) << s.row(9);
  s.keys("Escape");
  ASSERT_TRUE(s.wait_until([&] { return !contains(s.row(9), "Printer apparantly"); })) << s.row(9);
  // A new pass: the contribution field is being edited again with the old values.
  EXPECT_TRUE(s.wait_until([&] { return s.format("#{cursor_y}") == "6"; }));
  EXPECT_TRUE(contains(s.row(6), "Assuming That $  2,000")) << s.row(6);
  s.keys("Enter");
  s.keys("Enter");
  s.type("40");
  ASSERT_TRUE(s.wait_for_text("Total Value of IRA at Age 60: $ ****102,475.92"));
  s.type("e");
  ASSERT_TRUE(s.wait_for_exit());
  EXPECT_EQ(s.exit_status(), 0);
  expect_terminal_restored(s);
}

}  // namespace
}  // namespace ira::e2e
