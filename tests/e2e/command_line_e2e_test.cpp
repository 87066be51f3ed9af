// The real binary's command line: help, version, totals and reports for scripts,
// printing without the screen, the printer check, and the refusal of anything else.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <map>
#include <ostream>
#include <string>
#include <vector>

#include "e2e_support.h"
#include "platform/printers/module/printer_abi.h"
#include "platform/quoting.h"
#include "run_program.h"
#include "tmux_session.h"

namespace ira::e2e {
namespace {

using testing::read_file;

// Only this first line of the usage is compared after a refusal, so a change in the option list
// below it does not touch the refusal cases.
constexpr const char* kUsageStart = "Usage: ira60 [--printer PRINTER]\n";

// Runs the built program and waits for its status and both streams. Tests that need a redirected
// output or a copy of the program elsewhere call run_program() themselves.
ProgramResult ira60(const std::vector<std::string>& args,
                    const std::map<std::string, std::string>& env = {}) {
  return run_program(IRA60_BINARY, args, env);
}

// An argument list and what the program must answer.
struct Answer {
  // Without the program's own name.
  std::vector<std::string> args;
  std::string out;       // exact standard output
  std::string err_line;  // the first line of standard error; the usage follows it when not empty
  // 0 when the request was carried out, 2 when the command line was refused. Status 1, for a valid
  // request that failed, is covered by the tests further down.
  int status;
};

// gtest finds PrintTo() through the namespace of its argument and uses it to show the parameter of
// a failing case. The text is quoted because some cases hold escape sequences and newlines that
// would otherwise act on the terminal showing the test log.
void PrintTo(const Answer& answer, std::ostream* os) {
  *os << "ira60 " << platform::quoted_text(joined(answer.args));
}

class CommandLineE2E : public ::testing::TestWithParam<Answer> {};

// An empty err_line demands a silent standard error; otherwise its first line must match exactly
// and the usage must start right behind it. Standard output is compared whole, so a refusal that
// also printed something there fails.
TEST_P(CommandLineE2E, AnswersOnItsStreamsWithItsStatus) {
  const Answer& a = GetParam();
  const ProgramResult r = ira60(a.args);
  EXPECT_EQ(r.status, a.status);
  EXPECT_EQ(r.out, a.out);
  if (a.err_line.empty()) {
    EXPECT_EQ(r.err, "");
  } else {
    // With no newline at all, find() gives npos: the first check then sees the whole text, and
    // npos + 1 wraps to 0, so the second compares the message itself with the usage and fails
    // without throwing.
    const std::size_t newline = r.err.find('\n');
    EXPECT_EQ(r.err.substr(0, newline), a.err_line);
    EXPECT_EQ(r.err.substr(newline + 1, std::string(kUsageStart).size()), kUsageStart) << r.err;
  }
}

// The same full output is expected of --version and -V, with one line end and nothing after it.
const std::string kVersion = std::string("ira60 ") + IRA60_VERSION + "\n";

// Some totals can be checked by hand. At rate 0, age -5 leaves 65 years of 2,000, which is
// 130000.00, and age 60 leaves none. A contribution of 99,999 gives 99,999 / 2,000 of the
// unrounded 259,288.0544, which is 12964273.08. The limits follow the field pictures: "-5" fits
// the two places of 99 and "-10" does not, while 8.25 has one decimal too many for 99.9.
INSTANTIATE_TEST_SUITE_P(
    Arguments, CommandLineE2E,
    ::testing::Values(
        Answer{{"--version"}, kVersion, "", 0}, Answer{{"-V"}, kVersion, "", 0},
        Answer{{"--rate", "8.0", "--age", "30"}, "259288.05\n", "", 0},
        Answer{{"--age=30", "--rate=8"}, "259288.05\n", "", 0},
        Answer{{"--rate", "8.0", "--age", "60"}, "0.00\n", "", 0},
        Answer{{"--rate", "8.0", "--age", "30", "--contribution", "0"}, "21871.46\n", "", 0},
        Answer{{"--rate", "0", "--age", "-5"}, "130000.00\n", "", 0},
        Answer{{"foo"}, "", "ira60: unexpected argument \"foo\"", 2},
        // The first problem is named: the argument comes before the unknown option.
        Answer{{"foo", "--bogus"}, "", "ira60: unexpected argument \"foo\"", 2},
        Answer{
            {"--rate", "8", "--age", "30", "extra"}, "", "ira60: unexpected argument \"extra\"", 2},
        Answer{{"--foo"}, "", "ira60: unknown option --foo", 2},
        // Arguments are quoted: a title-setting sequence, a C1 CSI in UTF-8, a newline.
        Answer{{"x\x1b]2;PWNED\a"}, "", "ira60: unexpected argument \"x\\e]2;PWNED\\a\"", 2},
        Answer{{"--x\xc2\x9b"
                "2J"},
               "",
               "ira60: unknown option --x\\xc2\\x9b2J",
               2},
        Answer{{"a\nb\\"}, "", "ira60: unexpected argument \"a\\nb\\\\\"", 2},
        Answer{{"-x"}, "", "ira60: unknown option -x", 2},
        Answer{{"--help=yes"}, "", "ira60: option --help takes no value", 2},
        Answer{{"--rate"}, "", "ira60: option --rate needs a value", 2},
        Answer{{"--age", "30", "--printer"}, "", "ira60: option --printer needs a value", 2},
        Answer{{"--rate", "8.0"}, "", "ira60: --age is needed", 2},
        Answer{{"--report"}, "", "ira60: --rate and --age are needed", 2},
        // A calculation's switch alone asks for its inputs instead of starting the screen.
        Answer{{"--single-deposit"}, "", "ira60: --rate and --age are needed", 2},
        Answer{{"--rate", "100", "--age", "30"},
               "",
               "ira60: --rate \"100\" does not fit the rate field (99.9)",
               2},
        Answer{{"--rate", "8.25", "--age", "30"},
               "",
               "ira60: --rate \"8.25\" does not fit the rate field (99.9)",
               2},
        Answer{{"--rate", "eight", "--age", "30"},
               "",
               "ira60: --rate \"eight\" does not fit the rate field (99.9)",
               2},
        Answer{{"--rate", "8", "--age", "30.5"},
               "",
               "ira60: --age \"30.5\" does not fit the age field (99)",
               2},
        Answer{{"--rate", "8", "--age", "-10"},
               "",
               "ira60: --age \"-10\" does not fit the age field (99)",
               2},
        Answer{{"--rate", "8", "--age", "30", "--contribution", "100000"},
               "",
               "ira60: --contribution \"100000\" does not fit the contribution field (99,999)",
               2},
        // Thousands separators as the screen shows them, where they belong.
        Answer{{"--rate", "8", "--age", "30", "--contribution", "2,000"}, "259288.05\n", "", 0},
        Answer{{"--rate", "8", "--age", "30", "--contribution", "99,999"}, "12964273.08\n", "", 0},
        Answer{{"--rate", "8", "--age", "30", "--contribution", "20,00"},
               "",
               "ira60: --contribution \"20,00\" does not fit the contribution field (99,999)",
               2},
        Answer{{"--rate", "8", "--age", "30", "--contribution", "100,000"},
               "",
               "ira60: --contribution \"100,000\" does not fit the contribution field (99,999)",
               2},
        // An option given twice, in whichever spelling, is named.
        Answer{{"--rate", "8", "--age", "30", "--chart", "a.png", "--chart", "b.png"},
               "",
               "ira60: option --chart is given twice",
               2},
        Answer{{"--rate", "8", "--rate=9", "--age", "30"},
               "",
               "ira60: option --rate is given twice",
               2},
        Answer{{"-h", "--help"}, "", "ira60: option --help is given twice", 2},
        Answer{{"--check-printer", "--report"},
               "",
               "ira60: --check-printer cannot be combined with --rate, --age, --contribution, "
               "--single-deposit, --report, --print, --table or --chart",
               2},
        Answer{{"--rate", "8", "--age", "60", "--table", "csv"}, "age,invested,total\r\n", "", 0},
        Answer{{"--rate", "8", "--age", "30", "--table", "xml"},
               "",
               "ira60: --table \"xml\" is neither csv nor json",
               2},
        Answer{{"--rate", "8", "--age", "30", "--table", "csv", "--report"},
               "",
               "ira60: --report cannot be combined with --table: both write to standard output",
               2},
        Answer{{"--table", "json"}, "", "ira60: --rate and --age are needed", 2},
        Answer{{"--rate", "8", "--age", "30", "--chart", "chart.gif"},
               "",
               "ira60: --chart \"chart.gif\" does not end in .png, .svg or .pdf",
               2},
        Answer{{"--rate", "8", "--age", "30", "--chart", "png"},
               "",
               "ira60: --chart \"png\" does not end in .png, .svg or .pdf",
               2},
        Answer{{"--printer", "x", "--rate", "8", "--age", "30"},
               "",
               "ira60: --printer chooses where --print prints; add --print",
               2},
        Answer{{"--print", "--report", "--rate", "8", "--age", "30"},
               "",
               "ira60: --print cannot be combined with --report: the report goes to one place",
               2},
        Answer{{"--print"}, "", "ira60: --rate and --age are needed", 2}),
    [](const ::testing::TestParamInfo<Answer>& info) {
      // gtest wants unique names of letters, digits and underscores. The index makes them unique,
      // since different arguments can become the same text once their other characters are
      // replaced: {"-V"} at index 1 gives "1_V". The cast to unsigned char is needed because
      // isalnum() is undefined for negative values, which bytes such as \xc2 may have as plain
      // char.
      std::string name = std::to_string(info.index);
      for (const std::string& a : info.param.args)
        for (char c : a) name += std::isalnum(static_cast<unsigned char>(c)) ? c : '_';
      return name;
    });

// Help that was asked for is a success: it goes to standard output with status 0 and leaves
// standard error empty, whereas the usage after a refusal goes to standard error with status 2.
// The options are looked for one by one, so their order and descriptions may change freely.
TEST(CommandLineHelpE2E, HelpGoesToStandardOutputWithEveryOption) {
  for (const char* flag : {"--help", "-h"}) {
    const ProgramResult r = ira60({flag});
    EXPECT_EQ(r.status, 0) << flag;
    EXPECT_EQ(r.err, "") << flag;
    EXPECT_TRUE(r.out.starts_with(kUsageStart)) << r.out;
    for (const char* option : {"--printer PRINTER", "--check-printer", "--rate R", "--age A",
                               "--contribution C", "--single-deposit", "--report", "--print",
                               "--table csv|json", "--chart FILE", "--help", "--version"}) {
      EXPECT_TRUE(contains(r.out, option)) << flag << " lacks " << option;
    }
  }
}

// The expected text runs on into the next option, so it also fails when a line is added or lost
// between the printer kinds and --check-printer.
TEST(CommandLineHelpE2E, HelpListsEveryPrinterKindUnderThePrinterOption) {
  const ProgramResult r = ira60({"--help"});
  EXPECT_TRUE(contains(
      r.out,
      "  --printer PRINTER   print to PRINTER, over IRA60_PRINTER: a file or device path,\n"
      "                      cups, cups:QUEUE, cups-raw, cups-raw:QUEUE, pdf or pdf:PATH\n"
      "                      (keywords in any case; another name without a \"/\" is a\n"
      "                      file in the current directory)\n"
      "  --check-printer     "))
      << r.out;
}

// The worked examples, as the screen shows them on row 19, here as plain totals.
struct Example {
  // The order is fixed: --rate, its value, --age, its value, and then either --single-deposit or
  // --contribution with its value. The name generator below picks the values out by position.
  std::vector<std::string> args;
  // Digits and point only, without the asterisks and commas of the screen's picture; the test adds
  // the line end.
  std::string total;
};

void PrintTo(const Example& e, std::ostream* os) {
  *os << joined(e.args);
}

class WorkedExampleE2E : public ::testing::TestWithParam<Example> {};

TEST_P(WorkedExampleE2E, TotalIsTheScreensTotal) {
  const ProgramResult r = ira60(GetParam().args);
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.out, GetParam().total + "\n");
  EXPECT_EQ(r.err, "");
}

INSTANTIATE_TEST_SUITE_P(
    Examples, WorkedExampleE2E,
    ::testing::Values(
        Example{{"--rate", "8.0", "--age", "30"}, "259288.05"},
        Example{{"--rate", "8.0", "--age", "30", "--single-deposit"}, "21871.46"},
        Example{{"--rate", "8.0", "--age", "59"}, "2166.00"},
        Example{{"--rate", "0.0", "--age", "30"}, "60000.00"},
        Example{{"--rate", "10.0", "--age", "55", "--contribution", "3000"}, "20423.85"},
        Example{{"--rate", "5.5", "--age", "40", "--contribution", "1500"}, "56089.28"}),
    [](const ::testing::TestParamInfo<Example>& info) {
      const std::vector<std::string>& a = info.param.args;
      // Five arguments mean that a lone switch follows the age, and more than five that a
      // contribution does. The first row becomes "Rate8_0Age30" and the second
      // "Rate8_0Age30SingleDeposit"; the points are replaced because gtest does not accept them in
      // a name.
      std::string name = "Rate" + a[1] + "Age" + a[3] +
                         (a.size() > 5 ? "Contribution" + a[5] : std::string()) +
                         (a.size() == 5 ? "SingleDeposit" : "");
      for (char& c : name)
        if (c == '.') c = '_';
      return name;
    });

// The keys that enter inputs on the screen and print them, and the same inputs as
// arguments.
struct Printed {
  // Serves as the gtest name as it stands, so it may hold letters, digits and underscores only,
  // and no two rows may share it.
  const char* name;
  std::vector<std::string> keys;  // literal text, or a tmux key name after "key:"
  std::vector<std::string> args;
};

void PrintTo(const Printed& p, std::ostream* os) {
  *os << p.name;
}

class ReportE2E : public ::testing::TestWithParam<Printed> {};

// Enters the inputs on the real screen, prints them with P into a file, then asks for the same
// report with --report and compares the two byte for byte. That ties the report for scripts to the
// one the screen prints, including line ends, blanks and the closing form feed.
TEST_P(ReportE2E, ReportOnStandardOutputIsWhatPPrintsIntoAFile) {
  TempDir dir;
  const std::string path = dir / "report.txt";
  {
    TmuxSession s(printer_options(path));
    // Keys are typed only once the first screen is up with its default contribution.
    ASSERT_TRUE(s.wait_for_text("Assuming That $  2,000"));
    for (const std::string& k : GetParam().keys) {
      // "key:Enter" loses its four-character prefix and is sent as the key Enter; anything else is
      // typed as it is, so "30" arrives as two digits.
      if (k.starts_with("key:"))
        s.keys(k.substr(4));
      else
        s.type(k);
    }
    ASSERT_TRUE(s.wait_for_text("Total Value of IRA at Age 60"));
    s.type("p");
    // This prompt no longer offers [P], so its text differs from the prompt that was up before the
    // key and cannot be matched too early. It tells that printing is over.
    ASSERT_TRUE(s.wait_for_text("Enter [E] to EXIT or [N] for NEW Value"));
    s.type("e");
    // The file is read only after the program has ended, so nothing can still be on its way into
    // it.
    ASSERT_TRUE(s.wait_for_exit());
  }
  const std::string printed = read_file(path);
  // The closing form feed and return show that the report was finished. Without this check, two
  // empty outputs would pass as equal.
  ASSERT_TRUE(printed.ends_with("\f\r")) << printed;

  std::vector<std::string> args = GetParam().args;
  args.push_back("--report");
  const ProgramResult r = ira60(args);
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.err, "");
  EXPECT_TRUE(r.out == printed) << "standard output, " << r.out.size() << " bytes:\n"
                                << r.out << "\nprinted, " << printed.size() << " bytes:\n"
                                << printed;
}

// Enter alone keeps the default contribution, and "8.0" and "30" fill their fields, so no Enter
// follows them. A contribution of 0 takes one more Enter before the rate is typed. Its arguments
// leave out --single-deposit: the 0 must lead to the same report by itself.
INSTANTIATE_TEST_SUITE_P(
    Reports, ReportE2E,
    ::testing::Values(
        Printed{"WorkedExample", {"key:Enter", "8.0", "30"}, {"--rate", "8.0", "--age", "30"}},
        Printed{"SingleDepositAfterAContributionOf0",
                {"0", "key:Enter", "key:Enter", "5.5", "45"},
                {"--rate", "5.5", "--age", "45", "--contribution", "0"}},
        Printed{"DoubleSpacedWithAContribution",
                {"3000", "key:Enter", "10.0", "55"},
                {"--rate", "10.0", "--age", "55", "--contribution", "3000"}}),
    [](const ::testing::TestParamInfo<Printed>& info) { return std::string(info.param.name); });

TEST(PrinterOptionE2E, CalculatorPrintsToThePrinterOptionOverTheVariable) {
  TempDir dir;
  const std::string chosen = dir / "chosen.txt";
  const std::string other = dir / "other.txt";
  // Both places name a usable file, so the result depends only on which of the two the program
  // prefers.
  TmuxSession::Options options = printer_options(other);
  options.command = quote(IRA60_BINARY) + " --printer " + quote(chosen);
  TmuxSession s(options);
  ASSERT_TRUE(enter_worked_example(s));
  s.type("p");
  ASSERT_TRUE(s.wait_for_text("Enter [E] to EXIT or [N] for NEW Value"));
  s.type("e");
  ASSERT_TRUE(s.wait_for_exit());
  EXPECT_EQ(s.exit_status(), 0);
  EXPECT_TRUE(read_file(chosen).ends_with("****259,288.05 .\f\r")) << read_file(chosen);
  // The file named by the variable must not even be created, which an attempt to open it before
  // the option was considered could do.
  EXPECT_FALSE(std::filesystem::exists(other));
}

// Every write to /dev/full fails with "No space left on device". A program that buffers its output
// may learn of that only when it flushes, so the total and the report both have to be checked up
// to the flush before the status is decided. Status 1 sets this apart from a refused command line.
TEST(ScriptOutputE2E, FullStandardOutputFailsWithAMessageThatSaysWhy) {
  for (const bool report : {false, true}) {
    std::vector<std::string> args = {"--rate", "8.0", "--age", "30"};
    if (report) args.push_back("--report");
    const ProgramResult r = run_program(IRA60_BINARY, args, {}, "/dev/full");
    EXPECT_EQ(r.status, 1) << joined(args);
    EXPECT_EQ(r.err, std::string("ira60: the ") + (report ? "report" : "total") +
                         " could not be written to standard output: No space left on device\n");
  }
}

// These cases go through the shell because ">&-" starts the program with standard output closed,
// which gives "Bad file descriptor" instead of the full device's error.
TEST(ScriptOutputE2E, HelpVersionAndCheckThatCannotBeWrittenSayWhyWithStatus1) {
  TempDir dir;
  const std::string report = dir / "report.txt";
  const struct {
    const char* args;
    const char* redirection;
    // Without the leading "ira60: " and the line end, which the comparison adds.
    const char* err;
  } cases[] = {
      {"--help", ">/dev/full",
       "the help could not be written to standard output: No space left "
       "on device"},
      {"--version", ">/dev/full",
       "the version could not be written to standard output: No space "
       "left on device"},
      {"--version", ">&-",
       "the version could not be written to standard output: Bad file "
       "descriptor"},
      {"--check-printer --printer", ">&-",
       "the printer check could not be written to standard "
       "output: Bad file descriptor"},
  };
  for (const auto& c : cases) {
    // A row whose arguments end in "--printer" still lacks the option's value; the path of the
    // report in the fresh directory is put there. Standard error goes to a file that each case
    // writes anew.
    const std::string command =
        quote(IRA60_BINARY) + " " + c.args +
        (std::string(c.args).ends_with("--printer") ? " " + quote(report) : "") + " " +
        c.redirection + " 2>" + quote(dir / "err");
    const int raw = std::system(command.c_str());
    // std::system() returns a wait status, not an exit status. WIFEXITED comes first so that an
    // end by a signal is not taken for an exit with 1.
    EXPECT_TRUE(WIFEXITED(raw) && WEXITSTATUS(raw) == 1) << command;
    EXPECT_EQ(read_file(dir / "err"), std::string("ira60: ") + c.err + "\n") << command;
  }
}

// Runs the program with standard output into a pipe whose reader has already
// closed; standard error and the exit status (128 + the signal when one ended it).
ProgramResult into_closed_pipe(const std::vector<std::string>& args) {
  return run_program(IRA60_BINARY, args,
                     RunOptions{.env = {}, .stdout_path = {}, .reader = {}, .reader_gone = true});
}

// 141 is 128 + 13, the number of SIGPIPE: the program lets the signal end it and prints no
// message, as filters do when a reader such as head stops early.
TEST(ScriptOutputE2E, ReaderThatHasGoneEndsTheTotalAndTheReportQuietlyAsAFilterDoes) {
  for (const bool report : {false, true}) {
    std::vector<std::string> args = {"--rate", "8.0", "--age", "30"};
    if (report) args.push_back("--report");
    const ProgramResult r = into_closed_pipe(args);
    EXPECT_EQ(r.status, 141) << joined(args);
    EXPECT_EQ(r.err, "") << joined(args);
  }
}

// A printer value for --print and how the program answers.
struct Printing {
  const char* name;
  std::string printer;  // "@" stands for a fresh directory
  // 0 when the document was printed, 1 when the printer was not ready or a write failed.
  int exit_status;
  std::string err;       // the whole of standard error
  // Empty when nothing is to be read back; any text other than "=report" is only the beginning of
  // the document.
  std::string document;  // what the printer holds afterwards; "=report" for --report's bytes
};

void PrintTo(const Printing& p, std::ostream* os) {
  *os << p.name;
}

class PrintE2E : public ::testing::TestWithParam<Printing> {};

// Prints the worked example with --print to the row's printer and compares the status and all of
// standard error. Standard output must stay empty in every row, also when printing works. A row
// with a document then has it read back from the printer's path.
TEST_P(PrintE2E, PrintsWithoutTheScreenOrSaysWhyNot) {
  const Printing& c = GetParam();
  TempDir dir;
  const std::string d = dir.path().string();
  // The pipe is made for every row, though one alone prints to it. Nobody opens its reading end,
  // which is the state that row needs.
  ASSERT_EQ(::mkfifo((dir / "fifo").c_str(), 0600), 0);
  const auto at = [&](std::string text) {
    // Each "@" is replaced until none is left. The search starts over every time, so the
    // directory's path must hold no "@" itself.
    for (std::size_t i; (i = text.find('@')) != std::string::npos;) text.replace(i, 1, d);
    return text;
  };
  const std::vector<std::string> inputs = {"--rate", "8.0", "--age", "30"};
  std::vector<std::string> args = inputs;
  args.insert(args.end(), {"--print", "--printer", at(c.printer)});
  const ProgramResult r = ira60(args);
  EXPECT_EQ(r.status, c.exit_status);
  EXPECT_EQ(r.err, at(c.err));
  EXPECT_EQ(r.out, "") << "standard output is not the printer";
  // Rows that print nothing readable end here. Below, "PDF:@/report.pdf" is cut after its colon to
  // "@/report.pdf"; a value without a colon stays whole, because npos + 1 is 0.
  if (c.document.empty()) return;
  // The document's path follows the keyword, where there is one.
  const std::string printed = read_file(at(c.printer.substr(c.printer.find(':') + 1)));
  // "=report" runs the program a second time with the same inputs and --report, and wants the very
  // same bytes. Other documents are compared by their first characters alone, so a PDF needs only
  // its "%PDF-" signature.
  if (c.document == "=report") {
    std::vector<std::string> report = inputs;
    report.push_back("--report");
    EXPECT_TRUE(printed == ira60(report).out) << printed;
  } else {
    EXPECT_TRUE(printed.starts_with(c.document)) << printed.substr(0, 40);
  }
}

// One row for each kind of printer that runs without a spooler.
std::vector<Printing> printings() {
  // The rows are built in a function because one depends on the build, and a preprocessor
  // condition inside a macro's arguments is undefined behaviour. "PFD" has no slash and resembles
  // a keyword, so the program must refuse it with a hint instead of printing to a file of that
  // name.
  std::vector<Printing> rows = {
      Printing{"File", "@/report.txt", 0, "", "=report"},
      Printing{"DeviceThatFailsEveryWrite", "/dev/full", 1,
               "ira60: the report could not be printed (/dev/full): writing to /dev/full "
               "failed: No space left on device\n",
               ""},
      Printing{"PipeWithoutAReader", "@/fifo", 1,
               "ira60: the printer (@/fifo) is not ready: nobody is reading the pipe @/fifo\n", ""},
      Printing{"MisspeltKeyword", "PFD", 1,
               "ira60: the printer (PFD) is not ready: \"PFD\" is no printer: did you mean "
               "pdf? (./PFD for a file of that name)\n",
               ""}};
#ifdef IRA60_HAVE_PDF
  // The keyword is in capitals here, which also checks that its case does not matter while the
  // path behind it is used as written.
  rows.push_back(Printing{"PdfDocument", "PDF:@/report.pdf", 0, "", "%PDF-"});
#endif
  return rows;
}

INSTANTIATE_TEST_SUITE_P(Printers, PrintE2E, ::testing::ValuesIn(printings()),
                         [](const ::testing::TestParamInfo<Printing>& info) {
                           return std::string(info.param.name);
                         });

// A printer module built here that tells `version_line` (empty: no version at
// all) and whose entry point ends the program if it is ever called.
std::string build_module(const TempDir& dir, const std::string& version_line) {
  const std::string source = dir / "module.cpp";
  // abort() makes a wrong call visible: the program would end by SIGABRT, with status 134, instead
  // of the 1 that the test expects.
  testing::write_file(source,
                      "#include <cstdlib>\n" + version_line +
                          "\nextern \"C\" void* ira60_pdf_printer(const char*, const void**) {\n"
                          "  std::abort();\n}\n");
  // The file name is the one the program looks for, so the built module stands in the real one's
  // place beside the copied program.
  const std::string module = dir / "libira60_pdf.so";
  const std::string command =
      std::string(IRA60_CXX) + " -shared -fPIC -o " + quote(module) + " " + quote(source) + " 2>&1";
  // A failed build gives an empty path, which the caller must check before it uses the result.
  return std::system(command.c_str()) == 0 ? module : std::string();
}

// A module is accepted only when it reports exactly the interface version this program was built
// with. Each case puts a module with another answer, or none, beside a copy of the program and
// expects the message to name what was found and what is needed. Both the printer check and real
// printing are tried, since both have to stop before the entry point.
TEST(CheckPrinterE2E, ModuleOfAnotherInterfaceIsNotInstalledAndNeverCalled) {
  struct Case {
    std::string version_line;
    std::string said;
  };
  // The version just before the current one is the closest mismatch, and it follows the constant
  // when that is raised.
  const std::string kEarlier = std::to_string(IRA60_PRINTER_INTERFACE_VERSION - 1);
  const std::vector<Case> cases = {
      {"extern \"C\" int ira60_interface_version() { return 1; }", "interface version 1"},
      {"extern \"C\" int ira60_interface_version() { return " + kEarlier + "; }",
       "interface version " + kEarlier},
      {"", "no interface version"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.said);
    TempDir dir;
    const std::string copy = dir / "ira60";
    // The copy runs from the fresh directory, so the module found beside it is the one built here
    // and not the one of the build tree.
    std::filesystem::copy_file(IRA60_BINARY, copy);
    const std::string module = build_module(dir, c.version_line);
    ASSERT_FALSE(module.empty()) << "the test module could not be built";
    for (const std::vector<std::string>& args :
         {std::vector<std::string>{"--check-printer", "--printer", "pdf:x.pdf"},
          std::vector<std::string>{"--rate", "8", "--age", "30", "--print", "--printer", "pdf"}}) {
      const ProgramResult r = run_program(copy, args);
      EXPECT_EQ(r.status, 1) << joined(args) << ": ended by a signal past 128";
      // The check reports on standard output and a failed print on standard error, so the message
      // is looked for in the two together.
      EXPECT_TRUE(
          contains(r.out + r.err, "printing to PDF needs its module: the module " + module +
                                      " is not installed (" + c.said + ", this program needs " +
                                      std::to_string(IRA60_PRINTER_INTERFACE_VERSION) + ")"))
          << r.out << r.err;
    }
  }
}

// A printer value and what --check-printer says of it.
struct Check {
  const char* name;
  std::string option;    // --printer, when not empty
  std::string variable;  // IRA60_PRINTER, when not empty
  // "@" is replaced in this and the next two fields too, and control bytes appear in their quoted
  // form.
  std::string printer;   // the "Printer:" line
  std::string chosen;    // the "Chosen by:" line
  std::string status;    // the "Status:" line
  // 0 for a ready printer and 1 for one that is not.
  int exit_status;
};

void PrintTo(const Check& c, std::ostream* os) {
  *os << c.name;
}

class CheckPrinterE2E : public ::testing::TestWithParam<Check> {};

// Paths in the cases are relative to a fresh directory: "@" stands for it.
std::string in(const std::string& text, const std::string& dir) {
  // Works on a copy, so the table's text stays as it is for the message of a failing case. A text
  // without "@", such as a path under /dev, comes back unchanged.
  std::string out = text;
  for (std::size_t at; (at = out.find('@')) != std::string::npos;) out.replace(at, 1, dir);
  return out;
}

// Compares the three lines of the check as one exact text. A printer that is not ready is a valid
// answer to the question, so even then standard error stays empty, and only the Status line and
// the exit status tell the difference.
TEST_P(CheckPrinterE2E, NamesThePrinterWhyAndWhetherItIsReady) {
  const Check& c = GetParam();
  TempDir dir;
  const std::string d = dir.path().string();
  // The folder and the pipe exist for every case, so any row can name them in either the option or
  // the variable.
  std::filesystem::create_directory(dir / "folder");
  ASSERT_EQ(::mkfifo((dir / "fifo").c_str(), 0600), 0);
  std::vector<std::string> args = {"--check-printer"};
  if (!c.option.empty()) args.insert(args.end(), {"--printer", in(c.option, d)});
  std::map<std::string, std::string> env;
  // The variable is handed over only when the row has a value for it, so the other rows do not
  // pass an empty one.
  if (!c.variable.empty()) env["IRA60_PRINTER"] = in(c.variable, d);
  const ProgramResult r = ira60(args, env);
  EXPECT_EQ(r.out, "Printer: " + in(c.printer, d) + "\nChosen by: " + in(c.chosen, d) +
                       "\nStatus: " + in(c.status, d) + "\n");
  EXPECT_EQ(r.err, "");
  EXPECT_EQ(r.status, c.exit_status);
}

// In the row with both settings the variable names a directory, which is never ready, so a wrong
// choice would show in all three lines and in the status. A missing plain file is ready, as
// @/report.txt shows, but a missing name under /dev is not, and neither is a file whose directory
// is missing. The row with control bytes wants ESC and BEL shown as \e and \a although the printer
// itself is usable.
INSTANTIATE_TEST_SUITE_P(
    Printers, CheckPrinterE2E,
    ::testing::Values(Check{"FileNamedByTheOption", "@/report.txt", "", "@/report.txt",
                            "the --printer option", "ready (status 90h)", 0},
                      Check{"FileNamedByTheVariable", "", "@/report.txt", "@/report.txt",
                            "the IRA60_PRINTER environment variable", "ready (status 90h)", 0},
                      Check{"OptionOverTheVariable", "@/option.txt", "@/folder", "@/option.txt",
                            "the --printer option", "ready (status 90h)", 0},
                      Check{"MissingDirectory", "@/gone/report.txt", "", "@/gone/report.txt",
                            "the --printer option",
                            "not ready: the directory @/gone does not exist (status 08h)", 1},
                      Check{"Directory", "", "@/folder", "@/folder",
                            "the IRA60_PRINTER environment variable",
                            "not ready: @/folder is a directory (status 08h)", 1},
                      Check{"PipeWithoutAReader", "@/fifo", "", "@/fifo", "the --printer option",
                            "not ready: nobody is reading the pipe @/fifo (status 08h)", 1},
                      Check{"ControlBytesAreQuoted", "@/x\x1b]2;PWNED\a", "", "@/x\\e]2;PWNED\\a",
                            "the --printer option", "ready (status 90h)", 0},
                      Check{"MissingDevice", "/dev/ira60-no-such-printer", "",
                            "/dev/ira60-no-such-printer", "the --printer option",
                            "not ready: /dev/ira60-no-such-printer does not exist (status 08h)",
                            1}),
    [](const ::testing::TestParamInfo<Check>& info) { return std::string(info.param.name); });

TEST(CheckPrinterE2E, MissingModuleIsSaidWithWhereItWasLookedForAndItsPackage) {
  // The program alone, without the modules beside it or in an installed tree, in
  // a directory whose name would clear the screen if it were not quoted.
  TempDir top;
  const std::filesystem::path dir = top / "bin\x1b[2J";
  std::filesystem::create_directory(dir);
  const std::string copy = dir / "ira60";
  std::filesystem::copy_file(IRA60_BINARY, copy);
  struct Case {
    const char* printer;
    const char* needs;
    const char* package;
  };
  // One case for each module. The message must name the module's file, the places searched and the
  // package that brings it, which differ between the two.
  for (const Case& c :
       {Case{"cups-raw:Q",
             "printing through the spooler needs its module: the module "
             "libira60_spooler.so",
             "ira60-spooler"},
        Case{"pdf:x.pdf", "printing to PDF needs its module: the module libira60_pdf.so",
             "ira60-pdf"}}) {
    SCOPED_TRACE(c.printer);
    const ProgramResult r = run_program(copy, {"--check-printer", "--printer", c.printer});
    EXPECT_EQ(r.status, 1);
    EXPECT_TRUE(contains(
        r.out, std::string("Status: not ready: ") + c.needs + " is not installed (looked in "))
        << r.out;
    // The program's own directory closes the list of places searched. Its name must appear with
    // the ESC byte written as \e, while the rest of the path stays readable.
    EXPECT_TRUE(contains(r.out, " and " + top.path().string() + "/bin\\e[2J/): install " +
                                    c.package + " (status 08h)\n"))
        << r.out;
    // The check above finds the quoted form; this one makes sure that the raw byte is nowhere else
    // in the output. The failure message quotes the text for the same reason.
    EXPECT_FALSE(contains(r.out, "\x1b")) << platform::quoted_text(r.out);
  }
}

// Under a terminal, the refusal and the check print their lines and nothing else:
// every byte they send to the terminal is recorded, and none is an escape.
TEST(CommandLineTerminalE2E, RefusalAndCheckLeaveTheTerminalAlone) {
  TempDir dir;
  for (const std::string& args :
       {std::string("foo"), "--check-printer --printer " + dir / "report.txt"}) {
    const std::string typescript = dir / "typescript";
    // Removing the record of the previous round keeps a run that recorded nothing from being
    // judged by the old bytes.
    std::filesystem::remove(typescript);
    TmuxSession::Options options;
    // script gives the program a terminal of its own and records what it sends there. -q drops the
    // start and end messages, -e passes on the program's exit status and -c takes the command as
    // one string, which is why the whole command is quoted once more around the quoted program
    // path.
    options.command =
        "script -qec " + quote(quote(IRA60_BINARY) + " " + args) + " " + quote(typescript);
    TmuxSession s(options);
    ASSERT_TRUE(s.wait_for_exit()) << args;
    // This is the program's own status, handed on by script: 2 for the refused argument and 0 for
    // the printer that is ready.
    EXPECT_EQ(s.exit_status(), args == "foo" ? 2 : 0);
    const std::string sent = read_file(typescript);
    // An empty record would hold no escape either, so the expected line is looked for first.
    EXPECT_TRUE(contains(sent, args == "foo" ? "ira60: unexpected argument" : "Printer: ")) << sent;
    EXPECT_FALSE(contains(sent, "\x1b")) << "escape sequences sent: " << sent;
    expect_terminal_restored(s);
  }
}

}  // namespace
}  // namespace ira::e2e
