// The yearly table (--table csv|json) read back with a real CSV and JSON parser and
// compared with the printed report's rows; the chart (--chart) opened by real
// readers of PNG, SVG and PDF; and the chart module loaded only to draw a chart.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <ostream>
#include <regex>
#include <string>
#include <utility>
#include <vector>

#include "e2e_support.h"
#include "pdf_tools.h"
#include "run_program.h"
#include "small_filesystem.h"
#include "tmux_session.h"

namespace ira::e2e {
namespace {

using testing::SmallFilesystem;

using testing::run_command;

// Each argument is its own vector element, so values such as "-5" or "99,999" are passed without
// quote(). The run_command calls below build a shell line instead and need it.
ProgramResult ira60(const std::vector<std::string>& args) {
  return run_program(IRA60_BINARY, args);
}

// Runs a python3 program on a file; its output, or a failure.
std::string python(const std::string& program, const std::string& file) {
  // quote() keeps the many-line program one shell word, although it holds newlines and quotes of
  // its own; the file then arrives as sys.argv[1].
  const auto r = run_command("/usr/bin/python3 -c " + quote(program) + " " + quote(file));
  // A failed assert in the Python program ends it with a non-zero status, which is reported here.
  // It cannot be an ASSERT, since those return without a value, so callers go on with whatever was
  // printed.
  EXPECT_EQ(r.exit_code, 0) << r.output;
  return r.output;
}

// The report's rows as "age invested total" lines, amounts without fill and commas.
std::vector<std::string> report_rows(const std::string& report) {
  // The match needs the blank and full stop after the total. "At Age 60, $ 60,000 Was invested.
  // TOTAL Return is $ ****259,288.05 ." becomes "60 60000.00 259288.05".
  static const std::regex row(
      R"(At Age +(-?\d+), \$ *([-\d,*]+) Was invested\. TOTAL Return is \$ *([-\d,.*]+) \.)");
  std::vector<std::string> rows;
  for (auto it = std::sregex_iterator(report.begin(), report.end(), row);
       it != std::sregex_iterator(); ++it) {
    std::string invested = (*it)[2], total = (*it)[3];
    // Only the total loses its asterisks, which are fill there. In the invested column they
    // replace digits, so they stay and make the row differ from the table's.
    std::erase(invested, ','), std::erase(total, ','), std::erase(total, '*');
    // The report shows invested money in whole dollars and the tables use two decimals, hence the
    // ".00".
    rows.push_back((*it)[1].str() + " " + invested + ".00 " + total);
  }
  return rows;
}

// Text after the last newline is dropped, so "a\nb" gives only "a", and an empty text gives no
// lines.
std::vector<std::string> lines_of(const std::string& text) {
  std::vector<std::string> lines;
  std::string line;
  for (char c : text) {
    if (c == '\n') {
      lines.push_back(line);
      line.clear();
    } else {
      line += c;
    }
  }
  return lines;
}

// Python's csv module: checks the header, prints each row's fields.
constexpr const char* kReadCsv = R"(
import csv, sys
rows = list(csv.reader(open(sys.argv[1], newline='')))
assert rows[0] == ['age', 'invested', 'total'], rows[0]
for r in rows[1:]:
    assert len(r) == 3, r
    print(' '.join(r))
)";

// Python's json module: checks the types, prints each year with two decimals.
constexpr const char* kReadJson = R"(
import json, sys
t = json.load(open(sys.argv[1]))
assert list(t) == ['rate', 'age', 'contribution', 'single_deposit', 'total', 'years'], list(t)
assert type(t['single_deposit']) is bool and type(t['age']) is int
print('inputs', t['rate'], t['age'], t['contribution'], t['single_deposit'], '%.2f' % t['total'])
for y in t['years']:
    assert type(y['age']) is int and type(y['invested']) is float and type(y['total']) is float, y
    print(y['age'], '%.2f' % y['invested'], '%.2f' % y['total'])
)";

// Writes what --table printed to a file for the parsers.
std::string saved(const TempDir& dir, const std::string& name, const std::string& text) {
  const std::string path = dir / name;
  // The unnamed stream is destroyed at the end of this statement, which flushes and closes the
  // file before a parser opens the returned path. Binary mode keeps the CR LF pairs as printed.
  std::ofstream(path, std::ios::binary) << text;
  return path;
}

// args holds the inputs alone; the test appends the option for each kind of output. inputs lists
// rate, age, contribution and single_deposit in Python's notation, so 2000 appears as "2000.0" and
// a flag as "True" or "False".
struct TableCase {
  const char* name;
  std::vector<std::string> args;
  std::string inputs;  // the JSON's inputs as Python prints them
};

// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of
// TableCase. Without it a failing case would be shown as raw bytes.
void PrintTo(const TableCase& c, std::ostream* os) {
  *os << joined(c.args);
}

// Only TEST_P cases use this class. The plain TEST cases below share its name but derive from
// ::testing::Test, so they have no GetParam().
class TableE2E : public ::testing::TestWithParam<TableCase> {};

// The printed report is the reference: its rows are cut out by report_rows, and both tables, read
// back by Python, must give the same lines in the same order.
TEST_P(TableE2E, CsvAndJsonHoldTheReportsRows) {
  const TableCase& c = GetParam();
  std::vector<std::string> report_args = c.args;
  report_args.push_back("--report");
  const ProgramResult report = ira60(report_args);
  ASSERT_EQ(report.status, 0) << report.err;
  const std::vector<std::string> expected = report_rows(report.out);
  // If the pattern no longer matched the report, an empty list would equal a table without rows
  // and the test would prove nothing.
  ASSERT_FALSE(expected.empty());
  // Without an output option the program prints just the total and a newline, for example
  // "259288.05\n".
  const std::string total = ira60(c.args).out;

  TempDir dir;
  std::vector<std::string> csv_args = c.args, json_args = c.args;
  csv_args.insert(csv_args.end(), {"--table", "csv"});
  json_args.insert(json_args.end(), {"--table", "json"});
  const ProgramResult csv = ira60(csv_args);
  ASSERT_EQ(csv.status, 0) << csv.err;
  EXPECT_EQ(csv.err, "");
  // Every line ends in CR LF, the last one included.
  EXPECT_EQ(std::regex_replace(csv.out, std::regex("\r\n"), ""),
            std::regex_replace(csv.out, std::regex("\r?\n"), ""));
  // The comparison above finds a bare LF, which survives the first replacement but not the second.
  // It would also hold for output without any line end, so the ending is checked separately.
  EXPECT_TRUE(csv.out.ends_with("\r\n"));
  EXPECT_EQ(lines_of(python(kReadCsv, saved(dir, "t.csv", csv.out))), expected);

  const ProgramResult json = ira60(json_args);
  ASSERT_EQ(json.status, 0) << json.err;
  std::vector<std::string> read = lines_of(python(kReadJson, saved(dir, "t.json", json.out)));
  ASSERT_FALSE(read.empty());
  // The substr drops the total's newline, giving for example "inputs 8.0 30 2000.0 False
  // 259288.05". With an empty total, size() - 1 wraps round and substr still returns an empty
  // string, so the comparison fails without an exception.
  EXPECT_EQ(read.front(), "inputs " + c.inputs + " " + total.substr(0, total.size() - 1));
  // The inputs line has no counterpart in the report, so it goes before the years are compared.
  read.erase(read.begin());
  EXPECT_EQ(read, expected);
}

// The names become part of the test names, where GoogleTest takes only letters, digits and
// underscores, hence "Rate5_5". The case at age -5 also exercises the minus sign in the report's
// pattern, and a contribution of 0 must come back as a single deposit of 2000.0.
INSTANTIATE_TEST_SUITE_P(
    WorkedExamples, TableE2E,
    ::testing::Values(
        TableCase{"Rate8Age30", {"--rate", "8.0", "--age", "30"}, "8.0 30 2000.0 False"},
        TableCase{"ContributionZeroIsASingleDeposit",
                  {"--rate", "8.0", "--age", "30", "--contribution", "0"},
                  "8.0 30 2000.0 True"},
        TableCase{"Rate5_5Age40Contribution1500",
                  {"--rate", "5.5", "--age", "40", "--contribution", "1500"},
                  "5.5 40 1500.0 False"},
        TableCase{"AgeMinus5SingleSpaced",
                  {"--rate", "0", "--age", "-5", "--single-deposit"},
                  "0.0 -5 2000.0 True"}),
    [](const ::testing::TestParamInfo<TableCase>& info) { return info.param.name; });

// With asterisks in the report's column, report_rows cannot supply the expected values here, so
// they are computed from the yearly contribution.
TEST(TableE2E, AmountsOf100000AndMoreAreWrittenInFull) {
  // The report's invested column shows asterisks from 100,000 on; the table does not.
  const std::vector<std::string> args = {"--rate", "9.9", "--age", "0", "--contribution", "99999"};
  std::vector<std::string> csv_args = args;
  csv_args.insert(csv_args.end(), {"--table", "csv"});
  const ProgramResult csv = ira60(csv_args);
  ASSERT_EQ(csv.status, 0) << csv.err;
  EXPECT_FALSE(contains(csv.out, "*"));
  TempDir dir;
  const std::vector<std::string> rows = lines_of(python(kReadCsv, saved(dir, "t.csv", csv.out)));
  // The loop below indexes 60 rows, so a different count must end the test here.
  ASSERT_EQ(rows.size(), 60u);
  // The row for age `year` is at index year - 1 and its invested amount is the contribution times
  // the years: age 2 must start with "2 199998.00 ".
  for (int year = 1; year <= 60; ++year)
    EXPECT_TRUE(rows[year - 1].starts_with(std::to_string(year) + " " +
                                           std::to_string(99999LL * year) + ".00 "))
        << rows[year - 1];
  const std::string total = ira60(args).out;
  EXPECT_GE(std::stod(total), 100000) << total;
  // The text after the last blank is the total column, so the table's last row must agree with the
  // plain run's result.
  EXPECT_EQ(rows.back().substr(rows.back().rfind(' ') + 1) + "\n", total);
}

TEST(TableE2E, AnAgeOf60GivesNoRowsAndATotalOf0) {
  for (const char* age : {"60", "99"}) {
    const ProgramResult csv = ira60({"--rate", "8.0", "--age", age, "--table", "csv"});
    EXPECT_EQ(csv.status, 0);
    EXPECT_EQ(csv.out, "age,invested,total\r\n") << age;
    const ProgramResult json = ira60({"--rate", "8.0", "--age", age, "--table", "json"});
    TempDir dir;
    // Comparing the whole output proves that the list of years is empty: a year would add a line
    // after the inputs.
    EXPECT_EQ(python(kReadJson, saved(dir, "t.json", json.out)),
              std::string("inputs 8.0 ") + age + " 2000.0 False 0.00\n");
  }
}

TEST(TableE2E, AFullDiskIsOneLineAndStatus1) {
  for (const char* format : {"csv", "json"}) {
    // /dev/full takes the place of standard output; on Linux each write to it fails with "No space
    // left on device", so no disk has to be filled.
    const ProgramResult r = run_program(
        IRA60_BINARY, {"--rate", "8.0", "--age", "30", "--table", format}, {}, "/dev/full");
    EXPECT_EQ(r.status, 1) << format;
    EXPECT_EQ(r.err,
              "ira60: the table could not be written to standard output: No space left on device\n")
        << format;
  }
}

// --chart with each kind of file, read back by a real reader of that kind.
struct ChartCase {
  const char* name;
  const char* file;
  std::string check;  // a command given the file's path; prints "ok"
};

void PrintTo(const ChartCase& c, std::ostream* os) {
  *os << c.file;
}

// The chart's title, its "$" escaped for the shell's double quotes.
constexpr const char* kTitle = "Total Value of IRA at Age 60: \\$259,288.05";

class ChartE2E : public ::testing::TestWithParam<ChartCase> {};

TEST_P(ChartE2E, TheFileOpensInARealReader) {
  const ChartCase& c = GetParam();
  TempDir dir;
  // The runs differ only in the file's name, so its ending has to select the kind of picture;
  // "CHART.SVG" covers capitals.
  const std::string path = dir / c.file;
  const ProgramResult r = ira60({"--rate", "8.0", "--age", "30", "--chart", path});
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.out, "259288.05\n");  // standard output as without --chart
  EXPECT_EQ(r.err, "");
  // The path goes last on the command line: the Python checks read it as sys.argv[1], and the
  // script given to sh -c reads it as $0.
  const auto checked = run_command(c.check + " " + quote(path));
  EXPECT_EQ(checked.output, "ok\n") << checked.output;
}

// The Python programs sit in double quotes and so use single quotes inside; the PDF script is the
// reverse. In the PNG check, Image.open reads only the header, so load() is what decodes the
// pixels and finds a cut or damaged file.
INSTANTIATE_TEST_SUITE_P(
    Kinds, ChartE2E,
    ::testing::Values(
        // 800 x 500 pixels, with the account's value drawn in its blue.
        ChartCase{"Png", "chart.png",
                  "/usr/bin/python3 -c \"import sys; from PIL import Image\n"
                  "i = Image.open(sys.argv[1]); i.load(); assert i.size == (800, 500), i.size\n"
                  "assert (30, 89, 179) in set(i.convert('RGB').getdata()); print('ok')\""},
        // XML with the title as text; the proportions of 800 x 500.
        ChartCase{
            "Svg", "CHART.SVG",
            std::string("/usr/bin/python3 -c \"import sys, xml.etree.ElementTree as E\n"
                        "r = E.parse(sys.argv[1]).getroot(); n = '{http://www.w3.org/2000/svg}'\n"
                        "assert r.find(n + 'title').text == '") +
                kTitle +
                "'\nassert r.get('viewBox') == '0 0 800 500', r.get('viewBox'); print('ok')\""},
        // A one-page PDF of 800 x 500 points titled with the total.
        ChartCase{"Pdf", "chart.pdf",
                  std::string("sh -c 'pdfinfo \"$0\" | grep -qx \"Title: *") + kTitle +
                      "\" && pdfinfo \"$0\" | grep -qx \"Pages: *1\" && pdfinfo \"$0\" | grep -q "
                      "\"^Page size: *800 x 500 pts\" && echo ok'"}),
    [](const ::testing::TestParamInfo<ChartCase>& info) { return info.param.name; });

TEST(ChartE2E, AFileThatCannotBeWrittenIsOneLineAndStatus1) {
  TempDir dir;
  std::filesystem::create_symlink("/dev/full", dir / "full.png");
  // One path lies in a directory that does not exist, the other leads through a link to a device.
  // The reasons differ, so only the start of the message is compared, along with its being one
  // line.
  for (const std::string& path : {dir / "missing/chart.png", dir / "full.png"}) {
    const ProgramResult r = ira60({"--rate", "8.0", "--age", "30", "--chart", path});
    EXPECT_EQ(r.status, 1) << path;
    EXPECT_EQ(r.out, "") << path;
    EXPECT_TRUE(r.err.starts_with("ira60: the chart could not be written to " + path + ": "))
        << r.err;
    EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 1) << r.err;
  }
  // The program must not create the missing directory for the user.
  EXPECT_FALSE(std::filesystem::exists(dir / "missing"));
}

TEST(ChartE2E, AProgramWithoutItsModuleSaysSoWithStatus1) {
  TempDir dir;
  const std::string copy = dir / "ira60";
  // The copy stands alone in a new directory, without the module beside it. The place searched
  // varies from run to run, so only the message's beginning and end are compared.
  std::filesystem::copy_file(IRA60_BINARY, copy);
  const ProgramResult r =
      run_program(copy, {"--rate", "8", "--age", "30", "--chart", dir / "c.png"});
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.out, "");
  EXPECT_TRUE(
      r.err.starts_with("ira60: drawing a chart needs its module: the module "
                        "libira60_chart.so is not installed (looked in "))
      << r.err;
  EXPECT_TRUE(r.err.ends_with("/): install ira60-chart\n")) << r.err;
  EXPECT_FALSE(std::filesystem::exists(dir / "c.png"));
}

TEST(ChartE2E, PicturesOfExtremeInputsLeaveTheirBorderBlank) {
  // A label cut by the picture's edge would colour its outermost pixels.
  TempDir dir;
  // Collects the quoted paths for the one Python call at the end. Its growing length also numbers
  // the files: the first is chart0.png, and each path added makes the next number larger.
  std::string files;
  for (const char* age : {"-9", "0", "59", "60"})
    for (const char* contribution : {"1", "99,999"})
      for (const char* rate : {"0.0", "12.0", "99.9"})
        for (const bool single : {false, true}) {
          std::vector<std::string> args = {"--rate",         rate,         "--age",  age,
                                           "--contribution", contribution, "--chart"};
          args.push_back(dir / ("chart" + std::to_string(files.size()) + ".png"));
          // Added after the path, so that the path stays at args[7], where it is read below.
          if (single) args.push_back("--single-deposit");
          const ProgramResult r = ira60(args);
          ASSERT_EQ(r.status, 0) << joined(args) << ": " << r.err;
          files += " " + quote(args[7]);
        }
  // One Python process checks all 48 pictures. The ring is two pixels deep on each side and must
  // be pure white; a failure names the file and up to five coloured positions.
  const auto checked = run_command(
      "/usr/bin/python3 -c \"import sys; from PIL import Image\n"
      "for f in sys.argv[1:]:\n"
      "  i = Image.open(f).convert('RGB'); w, h = i.size\n"
      "  ring = [(x, y) for x in range(w) for y in (0, 1, h - 2, h - 1)]\n"
      "  ring += [(x, y) for y in range(h) for x in (0, 1, w - 2, w - 1)]\n"
      "  inked = [p for p in ring if i.getpixel(p) != (255, 255, 255)]\n"
      "  assert not inked, (f, inked[:5])\n"
      "print('ok')\"" +
      files);
  EXPECT_EQ(checked.output, "ok\n") << checked.output;
}

TEST(ChartE2E, AFifoOrADeviceIsRefusedAtOnce) {
  TempDir dir;
  ASSERT_EQ(::mkfifo((dir / "fifo.png").c_str(), 0600), 0);
  std::filesystem::create_symlink("/dev/null", dir / "null.svg");
  for (const auto& [file, why] : {std::pair{"fifo.png", "it is a FIFO, not a file"},
                                  std::pair{"null.svg", "it is a device, not a file"}}) {
    // A FIFO that nobody reads would hold an open for writing for ever.
    const std::string path = dir / file;
    // If the program did block, timeout would end it after 10 seconds with status 124, so the test
    // would fail instead of hanging.
    const ProgramResult r = run_program(
        "/usr/bin/timeout", {"10", IRA60_BINARY, "--rate", "8", "--age", "30", "--chart", path});
    EXPECT_EQ(r.status, 1) << file;
    EXPECT_EQ(r.out, "") << file;
    EXPECT_EQ(r.err, "ira60: the chart could not be written to " + path + ": " + why + "\n");
  }
}

// Fills the file system at `dir` with `name` until it takes no more.
void fill(const std::string& dir, const std::string& name) {
  std::ofstream filler(dir + "/" + name, std::ios::binary);
  const std::string block(4096, 'x');
  // Flushing after each block makes a full file system show up in that round and end the loop. The
  // cap of 1024 blocks, 4 MiB in all, bounds the loop should the space not run out. The file stays
  // behind and keeps the space taken.
  for (int i = 0;
       i < 1024 && filler.write(block.data(), static_cast<std::streamsize>(block.size())) &&
       filler.flush();
       ++i) {
  }
}

TEST(ChartE2E, AChartThatCannotBeWrittenLeavesTheOldPictureWholeAndNoTemporary) {
  const std::vector<std::string> old_inputs = {"--rate", "8", "--age", "30", "--chart"};
  const std::vector<std::string> new_inputs = {"--rate",         "12",    "--age",  "0",
                                               "--contribution", "99999", "--chart"};
  for (const bool full_disk : {true, false}) {
    SCOPED_TRACE(full_disk ? "a full disk" : "a file-size limit");
    // Declared before the SmallFilesystem inside it, so it is destroyed after it.
    TempDir top;
    const std::string dir = top / "small";
    const SmallFilesystem small(dir, "256k");
    if (full_disk && !small.mounted())
      GTEST_SKIP() << "mounting a tmpfs was refused: " << std::strerror(small.error());
    // Does nothing if the directory is already there, and makes it if it is not.
    std::filesystem::create_directories(dir);
    const std::string path = dir + "/chart.png";
    std::vector<std::string> args = old_inputs;
    args.push_back(path);
    ASSERT_EQ(ira60(args).status, 0);
    const std::string old_picture = testing::read_file(path);
    // The file-size limit used below is 8192 bytes, so pictures must be larger than that for the
    // write to be stopped partway.
    ASSERT_GT(old_picture.size(), 8192u);

    // Other inputs give another picture; with the same ones an overwritten file could look
    // untouched.
    args = new_inputs;
    args.push_back(path);
    // Filling comes after the first chart, which needs the space itself.
    if (full_disk) fill(dir, "filler");
    // prlimit takes its option first and then the program to run. Exceeding the limit raises
    // SIGXFSZ, which by default kills the process, so status 1 with "File too large" requires the
    // program to survive that signal and see the failed write.
    if (!full_disk) args.insert(args.begin(), {"--fsize=8192", IRA60_BINARY});
    const ProgramResult r = run_program(full_disk ? IRA60_BINARY : "/usr/bin/prlimit", args);
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(r.err, "ira60: the chart could not be written to " + path + ": " +
                         (full_disk ? "No space left on device" : "File too large") + "\n");
    // Compared with == inside EXPECT_TRUE, since EXPECT_EQ would print both binary pictures on
    // failure.
    EXPECT_TRUE(testing::read_file(path) == old_picture) << "the old picture was changed";
    std::vector<std::string> left;
    for (const auto& entry : std::filesystem::directory_iterator(dir))
      left.push_back(entry.path().filename());
    // A directory_iterator has no fixed order, so the names are sorted. A leftover temporary file
    // would appear as an extra name.
    std::sort(left.begin(), left.end());
    const std::vector<std::string> expected = full_disk
                                                  ? std::vector<std::string>{"chart.png", "filler"}
                                                  : std::vector<std::string>{"chart.png"};
    EXPECT_EQ(left, expected);
  }
}

// The shared libraries mapped into the running calculator.
std::string mapped_libraries(const TmuxSession& s) {
  // Each mapped library is listed in this file with its path. If it cannot be opened, the result
  // is an empty string.
  std::ifstream in("/proc/" + std::to_string(s.pid()) + "/maps");
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

TEST(ChartE2E, TheModuleAndCairoAreLoadedOnlyToDrawAChart) {
  TmuxSession s(TmuxSession::Options{});
  ASSERT_TRUE(enter_worked_example(s));
  const std::string maps = mapped_libraries(s);
  // An empty read would satisfy both checks below, so a library that must be mapped is looked for
  // first.
  ASSERT_TRUE(contains(maps, "libc.so")) << "no maps read";
  EXPECT_FALSE(contains(maps, "libira60_chart.so"));
  EXPECT_FALSE(contains(maps, "libcairo"));
  s.type("e");
  ASSERT_TRUE(s.wait_for_exit());

  // A scripted run opens the module only when it draws a chart.
  if (run_command("command -v strace").exit_code != 0) GTEST_SKIP() << "strace is missing";
  TempDir dir;
  // The leak checker of a sanitizer build cannot run under a tracer.
  const std::string opened =
      "ASAN_OPTIONS=${ASAN_OPTIONS:+$ASAN_OPTIONS:}detect_leaks=0 "
      "strace -f -e trace=openat -o " +
      quote(dir / "trace") + " " + quote(IRA60_BINARY) + " --rate 8 --age 30 ";
  // strace starts its output file afresh on each run, so this trace has to be read before the
  // chart run replaces it. -f also follows child processes.
  ASSERT_EQ(run_command(opened + "--table csv").exit_code, 0);
  EXPECT_FALSE(contains(testing::read_file(dir / "trace"), "libira60_chart.so"));
  ASSERT_EQ(run_command(opened + "--chart " + quote(dir / "c.svg")).exit_code, 0);
  const std::string trace = testing::read_file(dir / "trace");
  // The counterpart of the check after the CSV run: it shows that the trace does record the module
  // when it is opened.
  EXPECT_TRUE(contains(trace, "libira60_chart.so"));
  EXPECT_TRUE(contains(trace, "libcairo"));
}

}  // namespace
}  // namespace ira::e2e
