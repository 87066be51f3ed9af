// Printing to PDF from the real binary: the report's pages read back with
// poppler-utils and qpdf, the paper size, two reports in one run, a document
// that cannot be written, a planted one and the program ended while it prints.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <optional>
#include <ostream>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "e2e_support.h"
#include "pdf_tools.h"
#include "planted_pdf.h"
#include "printed_lines.h"
#include "run_program.h"
#include "tmux_session.h"

namespace ira::e2e {
namespace {

using testing::pdf_fonts;
using testing::pdf_info;
using testing::pdf_lines;
using testing::pdf_words;
using testing::PlacedWord;
using testing::rightmost_x;
using testing::run_command;

bool final_choice_shown(const TmuxSession& s) {
  return column_of(s.row(23), "Enter [E] to EXIT or [N] for NEW Value") == 15;
}

// Prints the report shown and waits for the final choice.
bool print_report(const TmuxSession& s) {
  s.type("p");
  return s.wait_until([&] { return final_choice_shown(s); });
}

// Rate 8.0 and starting age 0: 60 rows, single spaced from printer row 19 to 78.
bool enter_age_zero(const TmuxSession& s) {
  if (!s.wait_for_text("Assuming That $  2,000")) return false;
  s.keys("Enter");
  s.type("8.0");
  s.type("0");
  s.keys("Enter");
  return s.wait_for_text("Total Value of IRA at Age 60: $ **3,094,792.12");
}

// The report as the file printer writes it, line by line: CR LF removed, the final
// FF CR and trailing blanks dropped, from the first line that holds anything.
std::vector<std::string> file_report_lines(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::string bytes{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  if (bytes.ends_with("\f\r")) bytes.resize(bytes.size() - 2);
  std::vector<std::string> lines = testing::printed_lines(bytes);
  for (std::string& line : lines) line.erase(line.find_last_not_of(' ') + 1);
  while (!lines.empty() && lines.front().empty()) lines.erase(lines.begin());
  return lines;
}

// The worked example's report printed into a file, for comparison.
std::vector<std::string> worked_example_in_a_file() {
  TempDir dir;
  const std::string report = dir / "report.txt";
  TmuxSession s(printer_options(report));
  if (!enter_worked_example(s) || !print_report(s)) return {};
  return file_report_lines(report);
}

// The first word of a page as pdftotext reads it.
std::optional<PlacedWord> first_word(const std::vector<PlacedWord>& words, int page) {
  for (const PlacedWord& w : words)
    if (w.page == page) return w;
  return std::nullopt;
}

class PdfE2E : public ::testing::Test {
 protected:
  void SetUp() override { IRA60_REQUIRE_PDF_TOOLS(); }
};

TEST_F(PdfE2E, WorkedExampleReadsBackAsTheReportPrintedIntoAFile) {
  const std::vector<std::string> expected = worked_example_in_a_file();
  ASSERT_EQ(expected.size(), 46u);  // form rows 3 to 48

  TempDir dir;
  const std::string pdf = dir / "report.pdf";
  TmuxSession::Options options = printer_options("pdf:" + pdf);
  options.env["PAPERSIZE"] = "letter";
  TmuxSession s(options);
  ASSERT_TRUE(enter_worked_example(s));
  ASSERT_TRUE(print_report(s)) << s.row(23);

  EXPECT_EQ(pdf_info(pdf, "Pages"), "1");
  std::vector<std::string> lines = pdf_lines(pdf);
  ASSERT_FALSE(lines.empty());
  EXPECT_EQ(lines.back(), "\f");
  lines.pop_back();
  EXPECT_EQ(lines, expected);
  // The text starts on the form's row 3, 1/2 inch + 3 lines from the top.
  const auto first = first_word(pdf_words(pdf), 1);
  ASSERT_TRUE(first.has_value());
  EXPECT_EQ(first->line, 3);
  EXPECT_EQ(first->col, 5);

  const auto fonts = run_command("pdffonts " + quote(pdf));
  EXPECT_NE(fonts.output.find("DejaVuSansMono"), std::string::npos) << fonts.output;
  EXPECT_NE(fonts.output.find(" yes yes yes "), std::string::npos) << fonts.output;
  const auto check = run_command("qpdf --check " + quote(pdf));
  EXPECT_EQ(check.exit_code, 0) << check.output;
  EXPECT_EQ(check.output.find("WARNING"), std::string::npos) << check.output;
  // Nothing but the document is left beside it.
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.path()),
                          std::filesystem::directory_iterator()),
            1);
  exit_from_final_choice(s);
}

struct PaperCase {
  const char* papersize;
  const char* page_size;  // as pdfinfo reports it
  int lines_per_page;
  double width;  // in points
};

void PrintTo(const PaperCase& c, std::ostream* os) {
  *os << "PAPERSIZE=" << c.papersize;
}

class PdfPaperE2E : public ::testing::TestWithParam<PaperCase> {
 protected:
  void SetUp() override { IRA60_REQUIRE_PDF_TOOLS(); }
};

TEST_P(PdfPaperE2E, AgeZeroReportRunsOntoASecondPageAtTheRightLine) {
  const PaperCase& c = GetParam();
  TempDir dir;
  const std::string pdf = dir / "age0.pdf";
  TmuxSession::Options options = printer_options("pdf:" + pdf);
  options.env["PAPERSIZE"] = c.papersize;
  TmuxSession s(options);
  ASSERT_TRUE(enter_age_zero(s));
  ASSERT_TRUE(print_report(s)) << s.row(23);

  EXPECT_EQ(pdf_info(pdf, "Pages"), "2");
  EXPECT_EQ(pdf_info(pdf, "Page size"), c.page_size);
  // Table rows are on form rows 19 (age 1) to 78 (age 60): the page's last line
  // holds the age of form row lines_per_page - 1, the next page's first line the next.
  const int last_age_on_first_page = c.lines_per_page - 1 - 18;
  const std::vector<PlacedWord> words = pdf_words(pdf);
  const PlacedWord* last_on_first = nullptr;
  for (const PlacedWord& w : words)
    if (w.page == 1 && (last_on_first == nullptr || w.line > last_on_first->line))
      last_on_first = &w;
  ASSERT_NE(last_on_first, nullptr);
  EXPECT_EQ(last_on_first->line, c.lines_per_page - 1);
  const std::vector<std::string> first_page = pdf_lines(pdf, 1, 1);
  ASSERT_GE(first_page.size(), 2u);
  EXPECT_TRUE(contains(first_page[first_page.size() - 2],
                       "At Age " + std::to_string(last_age_on_first_page) + ","))
      << first_page[first_page.size() - 2];
  const auto top = first_word(words, 2);
  ASSERT_TRUE(top.has_value());
  EXPECT_EQ(top->line, 0);
  const std::vector<std::string> second_page = pdf_lines(pdf, 2, 2);
  ASSERT_FALSE(second_page.empty());
  EXPECT_TRUE(
      contains(second_page.front(), "At Age " + std::to_string(last_age_on_first_page + 1) + ","))
      << second_page.front();
  const std::string& last_row = second_page[second_page.size() - 2];
  EXPECT_TRUE(contains(last_row, "At Age 60,")) << last_row;
  // Every row whole, its total and closing "." there, and every glyph 1/2 inch or
  // more inside the right edge.
  for (int page = 1; page <= 2; ++page) {
    for (const std::string& row : pdf_lines(pdf, page, page)) {
      if (contains(row, "At Age ")) {
        EXPECT_TRUE(row.ends_with(" .")) << row;
      }
    }
  }
  EXPECT_TRUE(last_row.ends_with("$ **3,094,792.12 .")) << last_row;
  EXPECT_LE(rightmost_x(pdf), c.width - 36) << "the right margin is less than 1/2 inch";
  exit_from_final_choice(s);
}

INSTANTIATE_TEST_SUITE_P(Paper, PdfPaperE2E,
                         ::testing::Values(PaperCase{"a4", "595.276 x 841.89 pts (A4)", 64,
                                                     595.276},
                                           PaperCase{"letter", "612 x 792 pts (letter)", 60, 612},
                                           PaperCase{"a5", "419.528 x 595.276 pts", 43, 419.528}),
                         [](const ::testing::TestParamInfo<PaperCase>& info) {
                           return std::string(info.param.papersize);
                         });

TEST_F(PdfE2E, EveryReportOfThisRunAndTheNextIsAddedToTheDefaultDocumentInOrder) {
  TempDir dir;
  TmuxSession::Options options = printer_options("pdf", dir.path());
  options.env["PAPERSIZE"] = "letter";
  TmuxSession s(options);
  const std::string pdf = dir / "ira60-report.pdf";
  ASSERT_TRUE(enter_worked_example(s));
  ASSERT_TRUE(print_report(s));
  // The first report is a whole document as soon as it is printed.
  EXPECT_EQ(pdf_info(pdf, "Pages"), "1");
  const std::vector<std::string> first = pdf_lines(pdf);

  s.type("n");
  ASSERT_TRUE(s.wait_for_text("Assuming That $  2,000"));
  s.keys("Enter");
  s.keys("Enter");
  s.type("30");  // the age field offers 60 after a report
  ASSERT_TRUE(s.wait_for_text("Total Value of IRA at Age 60: $ ****259,288.05"));
  ASSERT_TRUE(print_report(s));

  EXPECT_EQ(pdf_info(pdf, "Pages"), "2");
  EXPECT_EQ(pdf_lines(pdf, 1, 1), first);
  EXPECT_EQ(pdf_lines(pdf, 2, 2), first);
  exit_from_final_choice(s);

  // The next run adds its report, from age 0 on two pages, after those of the earlier run.
  TmuxSession next(options);
  ASSERT_TRUE(enter_age_zero(next));
  ASSERT_TRUE(print_report(next));
  EXPECT_EQ(pdf_info(pdf, "Pages"), "4");
  EXPECT_EQ(pdf_lines(pdf, 1, 1), first);
  EXPECT_EQ(pdf_lines(pdf, 2, 2), first);
  const std::vector<std::string> third = pdf_lines(pdf, 3, 3);
  ASSERT_GE(third.size(), 2u);
  EXPECT_TRUE(contains(third[third.size() - 2], "At Age 41,")) << third[third.size() - 2];
  const std::vector<std::string> fourth = pdf_lines(pdf, 4, 4);
  ASSERT_GE(fourth.size(), 2u);
  EXPECT_TRUE(contains(fourth[fourth.size() - 2], "At Age 60,")) << fourth[fourth.size() - 2];
  const auto check = run_command("qpdf --check " + quote(pdf));
  EXPECT_EQ(check.exit_code, 0) << check.output;
  exit_from_final_choice(next);
}

TEST_F(PdfE2E, FiftyReportsOfAnyInputsShareOneFontAndEveryReaderReadsEveryPage) {
  if (run_command("command -v gs").exit_code != 0) {
    if (in_ci()) FAIL() << "gs is missing";
    GTEST_SKIP() << "gs is missing (ghostscript)";
  }
  TempDir dir;
  const std::string pdf = dir / "fifty.pdf";
  // Inputs whose reports strike different characters: every digit or a few.
  const std::vector<std::vector<std::string>> inputs = {
      {"--rate", "8", "--age", "0"},
      {"--rate", "0", "--age", "59", "--single-deposit", "--contribution", "5"},
      {"--rate", "12.5", "--age", "30", "--contribution", "99999"},
      {"--rate", "-0.5", "--age", "45", "--contribution", "1"},
  };
  for (int k = 0; k < 50; ++k) {
    std::vector<std::string> args = inputs[k % inputs.size()];
    for (const char* more : {"--print", "--printer"}) args.emplace_back(more);
    args.push_back("pdf:" + pdf);
    const ProgramResult printed = run_program(
        IRA60_BINARY, args, std::map<std::string, std::string>{{"PAPERSIZE", "letter"}});
    ASSERT_EQ(printed.status, 0) << joined(args) << ": " << printed.err;
  }
  const std::vector<std::string> fonts = pdf_fonts(pdf);
  ASSERT_EQ(fonts.size(), 1u) << "one font for all 50 reports, not one each";
  EXPECT_NE(fonts[0].find("DejaVuSansMono"), std::string::npos) << fonts[0];
  EXPECT_LT(std::filesystem::file_size(pdf), 300'000u);

  const auto check = run_command("qpdf --check " + quote(pdf));
  EXPECT_EQ(check.exit_code, 0) << check.output;
  EXPECT_EQ(check.output.find("WARNING"), std::string::npos) << check.output;
  const int pages = std::stoi(pdf_info(pdf, "Pages"));
  EXPECT_GE(pages, 50);
  // pdftotext finds the report's text on every page.
  const std::string text = run_command("pdftotext " + quote(pdf) + " -").output;
  std::vector<std::string> page_texts(1);
  for (const char c : text) {
    if (c == '\f')
      page_texts.emplace_back();
    else
      page_texts.back().push_back(c);
  }
  if (page_texts.back().empty()) page_texts.pop_back();
  ASSERT_EQ(static_cast<int>(page_texts.size()), pages);
  for (int p = 0; p < pages; ++p)
    EXPECT_TRUE(contains(page_texts[p], "Age")) << "page " << p + 1 << ": " << page_texts[p];
  // Ghostscript draws every page: a bounding box for each, some ink on each.
  const auto drawn = run_command("gs -q -dNOPAUSE -dBATCH -sDEVICE=bbox " + quote(pdf));
  EXPECT_EQ(drawn.exit_code, 0) << drawn.output;
  int boxes = 0;
  for (std::size_t at = drawn.output.find("%%BoundingBox: "); at != std::string::npos;
       at = drawn.output.find("%%BoundingBox: ", at + 1)) {
    ++boxes;
    EXPECT_NE(drawn.output.compare(at, 23, "%%BoundingBox: 0 0 0 0\n"), 0) << "an empty page";
  }
  EXPECT_EQ(boxes, pages);
}

// Skips the test when strace is missing; in CI (CI=true) that is a failure.
#define IRA60_REQUIRE_STRACE()                                                    \
  do {                                                                            \
    if (run_command("command -v strace").exit_code != 0) {                        \
      const char* ci = std::getenv("CI");                                         \
      if (ci != nullptr && std::string_view(ci) == "true") FAIL() << "no strace"; \
      GTEST_SKIP() << "strace is missing";                                        \
    }                                                                             \
  } while (false)

// The program under strace -f, its calls of `calls` logged to `log`, with `more`
// options (a fault injection). A sanitizer's leak checker cannot run under a
// tracer, so it is left out there.
std::string under_strace(const std::string& log, const std::string& calls,
                         const std::string& more = "") {
  return "env ASAN_OPTIONS=detect_leaks=0 strace -f -qq -o " + quote(log) + " -e trace=" + calls +
         " " + more + " " + quote(IRA60_BINARY);
}

std::string read_text(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Names in the directory other than `keep`.
std::vector<std::string> others(const std::filesystem::path& dir, const std::string& keep) {
  std::vector<std::string> names;
  for (const auto& e : std::filesystem::directory_iterator(dir))
    if (e.path().filename() != keep) names.push_back(e.path().filename());
  return names;
}

TEST_F(PdfE2E, TheDocumentIsSyncedBeforeItTakesItsNameAndTheUmaskIsNeverSet) {
  IRA60_REQUIRE_STRACE();
  TempDir dir;
  const std::string log = dir / "calls.log";
  const std::string pdf = dir / "report.pdf";
  TmuxSession::Options options = printer_options("pdf:" + pdf);
  options.command = under_strace(log, "umask,fsync,link,linkat,rename,renameat,renameat2");
  TmuxSession s(options);
  // The first report makes the document, the second replaces it.
  ASSERT_TRUE(enter_worked_example(s));
  ASSERT_TRUE(print_report(s));
  s.type("n");
  ASSERT_TRUE(s.wait_for_text("Assuming That $  2,000"));
  s.keys("Enter");
  s.keys("Enter");
  s.type("30");
  ASSERT_TRUE(s.wait_for_text("Total Value of IRA at Age 60: $ ****259,288.05"));
  ASSERT_TRUE(print_report(s));
  exit_from_final_choice(s);

  const std::string calls = read_text(log);
  EXPECT_FALSE(contains(calls, "umask(")) << calls;
  // Each name the document takes (linked in, renamed over the old one) follows an fsync.
  int names = 0;
  bool synced = false;
  std::istringstream lines(calls);
  for (std::string line; std::getline(lines, line);) {
    if (contains(line, "fsync(") && contains(line, "= 0")) synced = true;
    if ((contains(line, "link") || contains(line, "rename")) && contains(line, "report.pdf") &&
        contains(line, "= 0")) {
      EXPECT_TRUE(synced) << "named before it was synced: " << line << "\n" << calls;
      synced = contains(line, "link") && !contains(line, "/report.pdf\"");  // a temporary name
      ++names;
    }
  }
  EXPECT_EQ(names, 3) << calls;  // linked in; then linked to a temporary name, renamed
}

struct KillCase {
  const char* name;
  const char* call;       // the call delayed, when the print is killed
  bool leaves_temporary;  // a temporary name stays, for the next job to remove
};

void PrintTo(const KillCase& c, std::ostream* os) {
  *os << c.name;
}

class PdfKilledE2E : public ::testing::TestWithParam<KillCase> {
 protected:
  void SetUp() override {
    IRA60_REQUIRE_PDF_TOOLS();
    IRA60_REQUIRE_STRACE();
  }
};

TEST_P(PdfKilledE2E, LeavesTheWholeOldDocument) {
  const KillCase& c = GetParam();
  TempDir dir;
  const std::string pdf = dir / "report.pdf";
  {
    TmuxSession first(printer_options("pdf:" + pdf));
    ASSERT_TRUE(enter_worked_example(first));
    ASSERT_TRUE(print_report(first));
    exit_from_final_choice(first);
  }
  const std::string old = read_text(pdf);
  ASSERT_FALSE(old.empty());

  const std::string log = "/tmp/ira60-killed-" + std::to_string(::getpid()) + ".log";
  TmuxSession::Options options = printer_options("pdf:" + pdf);
  options.command =
      under_strace(log, c.call, std::string("-e inject=") + c.call + ":delay_enter=4000000");
  TmuxSession s(options);
  ASSERT_TRUE(enter_worked_example(s));
  s.type("p");
  ASSERT_TRUE(s.wait_until([&] { return contains(read_text(log), std::string(c.call) + "("); }))
      << read_text(log);
  // The program killed where it is: the process printing for it dies with it, so
  // the delayed call never completes.
  const int tracer = s.pid();
  ASSERT_GT(tracer, 0);
  const std::string program = run_command("pgrep -P " + std::to_string(tracer)).output;
  ASSERT_FALSE(program.empty());
  const std::string printing = run_command("pgrep -P " + std::to_string(std::stoi(program))).output;
  ASSERT_FALSE(printing.empty()) << "no process printing";
  ASSERT_EQ(::kill(std::stoi(program), SIGKILL), 0);
  // strace lets them go when the delay is over.
  ASSERT_TRUE(s.wait_for_exit(std::chrono::seconds(20)));
  EXPECT_EQ(s.exit_status(), 128 + SIGKILL);
  EXPECT_FALSE(contains(read_text(log), "= 0 (DELAYED)")) << read_text(log);
  std::filesystem::remove(log);

  EXPECT_EQ(read_text(pdf), old) << "the old document was not left whole";
  std::vector<std::string> left = others(dir.path(), "report.pdf");
  if (!c.leaves_temporary) {
    EXPECT_EQ(left, std::vector<std::string>{});
    return;
  }
  ASSERT_EQ(left.size(), 1u);
  EXPECT_TRUE(left[0].starts_with(".report.pdf.ira60-")) << left[0];
  // Once it is older than a minute, the next job removes it.
  std::filesystem::last_write_time(
      dir / left[0], std::filesystem::file_time_type::clock::now() - std::chrono::minutes(2));
  TmuxSession next(printer_options("pdf:" + pdf));
  ASSERT_TRUE(enter_worked_example(next));
  ASSERT_TRUE(print_report(next));
  exit_from_final_choice(next);
  EXPECT_EQ(others(dir.path(), "report.pdf"), std::vector<std::string>{});
  EXPECT_EQ(pdf_info(pdf, "Pages"), "2");
}

INSTANTIATE_TEST_SUITE_P(Kill, PdfKilledE2E,
                         ::testing::Values(KillCase{"AtTheUnnamedTemporaryFile", "fsync", false},
                                           KillCase{"AtTheRename", "renameat", true}),
                         [](const ::testing::TestParamInfo<KillCase>& info) {
                           return std::string(info.param.name);
                         });

TEST_F(PdfE2E, CheckPrinterSaysATextFileIsNotADocumentAndLeavesIt) {
  TempDir dir;
  const std::string path = dir / "notes.pdf";
  ira::testing::write_file(path, "my notes\n");
  const auto check =
      run_command(quote(IRA60_BINARY) + " --check-printer --printer " + quote("pdf:" + path));
  EXPECT_EQ(check.exit_code, 1) << check.output;
  EXPECT_TRUE(contains(check.output, "Status: not ready: " + path +
                                         " holds something other than a PDF document this "
                                         "printer can add pages to (status 08h)"))
      << check.output;
  EXPECT_EQ(read_text(path), "my notes\n");
}

TEST_F(PdfE2E, CheckPrinterNamesTheFontUsedWhenDejaVuSansMonoIsMissing) {
  TempDir dir;
  const std::string pdf = dir / "report.pdf";
  const std::string check =
      quote(IRA60_BINARY) + " --check-printer --printer " + quote("pdf:" + pdf);
  const auto with_font = run_command(check);
  EXPECT_EQ(with_font.exit_code, 0) << with_font.output;
  EXPECT_FALSE(contains(with_font.output, "Note:")) << with_font.output;

  // The font's directory hidden by an empty one, in a mount namespace of its own.
  const std::string hidden =
      "unshare -m sh -c " +
      quote("mount -t tmpfs none /usr/share/fonts/truetype/dejavu && " + check);
  if (run_command("unshare -m true").exit_code != 0) {
    if (std::getenv("CI") != nullptr && std::string_view(std::getenv("CI")) == "true")
      FAIL() << "no mount namespace (unshare -m) to hide the font in";
    GTEST_SKIP() << "no mount namespace (unshare -m, as root) to hide the font in";
  }
  const auto without = run_command(hidden);
  EXPECT_EQ(without.exit_code, 0) << without.output;
  const std::string note =
      "Note: DejaVu Sans Mono "
      "(/usr/share/fonts/truetype/dejavu/DejaVuSansMono.ttf) cannot be "
      "opened; the document uses ";
  const std::size_t at = without.output.find(note);
  ASSERT_NE(at, std::string::npos) << without.output;
  const std::string font =
      without.output.substr(at + note.size(), without.output.find('\n', at) - at - note.size());
  EXPECT_TRUE(contains(font, "monospace")) << font;
  EXPECT_FALSE(contains(font, "DejaVu")) << font;
}

// The shared libraries mapped into the running program.
std::string mapped_libraries(const TmuxSession& s) {
  std::ifstream in("/proc/" + std::to_string(s.pid()) + "/maps");
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

TEST_F(PdfE2E, ThePdfModuleIsLoadedWhenTheReportIsPrintedAndCairoNever) {
  TempDir dir;
  TmuxSession s(printer_options("pdf:" + (dir / "report.pdf")));
  ASSERT_TRUE(enter_worked_example(s));
  const std::string before = mapped_libraries(s);
  ASSERT_TRUE(contains(before, "libc.so")) << "no maps read";
  EXPECT_FALSE(contains(before, "libira60_pdf.so"));
  EXPECT_FALSE(contains(before, "libcairo"));
  ASSERT_TRUE(print_report(s));
  const std::string after = mapped_libraries(s);
  EXPECT_TRUE(contains(after, "libira60_pdf.so"));
  // The drawing and the reading happen in processes of their own, which alone load
  // cairo and qpdf.
  for (const char* library : {"libira60_pdf_draw.so", "libira60_pdf_read.so", "libcairo", "libqpdf",
                              "libX11", "libfreetype"})
    EXPECT_FALSE(contains(after, library)) << library;
  EXPECT_EQ(pdf_info(dir / "report.pdf", "Pages"), "1");
  exit_from_final_choice(s);
}

TEST_F(PdfE2E, WriteFailureAsksToRetryAndYWritesTheWholeDocument) {
  if (run_command("command -v prlimit").exit_code != 0) {
    const char* ci = std::getenv("CI");
    if (ci != nullptr && std::string_view(ci) == "true") FAIL() << "prlimit is missing";
    GTEST_SKIP() << "prlimit (util-linux) is missing";
  }
  const std::vector<std::string> expected = worked_example_in_a_file();
  ASSERT_FALSE(expected.empty());
  TempDir dir;
  const std::string pdf = dir / "report.pdf";
  // A file-size limit of 2 KB fails the write of the document as a full disk would.
  TmuxSession::Options options = printer_options("pdf:" + pdf);
  options.env["PAPERSIZE"] = "letter";
  options.command = "sh -c " + quote("ulimit -S -f 4; exec " + quote(IRA60_BINARY));
  TmuxSession s(options);
  ASSERT_TRUE(enter_worked_example(s));
  s.type("p");
  const auto prompt_shown = [&] {
    const std::string r = s.row(0);
    return r.starts_with("Proc IRA60 line 0, printer not ready") &&
           column_of(r, "Retry? (Y/N)") == 65;
  };
  ASSERT_TRUE(s.wait_until(prompt_shown)) << s.row(0);
  // Nothing half-written is left behind.
  EXPECT_TRUE(std::filesystem::is_empty(dir.path()));

  // Room again, then Y: the whole document is written.
  const int pid = s.pid();
  ASSERT_GT(pid, 0);
  const auto lifted =
      run_command("prlimit --pid " + std::to_string(pid) + " --fsize=unlimited:unlimited");
  ASSERT_EQ(lifted.exit_code, 0) << lifted.output;
  s.type("y");
  ASSERT_TRUE(s.wait_until([&] { return final_choice_shown(s); })) << s.row(23);
  EXPECT_TRUE(blank(s.row(0))) << s.row(0);
  EXPECT_EQ(pdf_info(pdf, "Pages"), "1");
  std::vector<std::string> lines = pdf_lines(pdf);
  ASSERT_FALSE(lines.empty());
  lines.pop_back();
  EXPECT_EQ(lines, expected);
  const auto check = run_command("qpdf --check " + quote(pdf));
  EXPECT_EQ(check.exit_code, 0) << check.output;
  exit_from_final_choice(s);
}

// `--print` of the worked example's inputs to the PDF document at `pdf`, with
// `prefix` before the program (a tracer) and standard error into the output.
testing::CommandResult print_to(const std::string& pdf, const std::string& prefix = "") {
  return run_command(prefix + " " + quote(IRA60_BINARY) + " --print --printer " +
                     quote("pdf:" + pdf) + " --rate 8.0 --age 30 2>&1");
}

// The processes of the strace log `log` (lines "PID call...") that opened a file
// whose name has `library` in it.
std::set<std::string> openers(const std::string& log, const std::string& library) {
  std::ifstream in(log);
  std::set<std::string> pids;
  for (std::string line; std::getline(in, line);)
    if (contains(line, library) && !contains(line, "ENOENT"))
      pids.insert(line.substr(0, line.find(' ')));
  return pids;
}

// `pdf` rewritten by qpdf with its objects in object streams: a document of
// another program, which only the reading module reads.
void rewrite_with_object_streams(const std::string& pdf) {
  const std::string other = pdf + ".other";
  ASSERT_EQ(
      run_command("qpdf --object-streams=generate " + quote(pdf) + " " + quote(other)).exit_code,
      0);
  std::filesystem::rename(other, pdf);
}

// A print draws the report (with cairo) in a process of its own; a document of
// this printer's is read by its syntax alone, one of another program's (with
// qpdf) in another process: no process maps both.
TEST_F(PdfE2E, NoProcessOfAPrintLoadsBothCairoAndQpdf) {
  IRA60_REQUIRE_STRACE();
  for (const bool own : {true, false}) {
    TempDir dir;
    const std::string pdf = dir / "report.pdf";
    ASSERT_EQ(print_to(pdf).exit_code, 0);
    if (!own) rewrite_with_object_streams(pdf);
    const std::string log = dir / "strace.log";
    const auto print = print_to(
        pdf, "env ASAN_OPTIONS=detect_leaks=0 strace -f -qq -o " + quote(log) + " -e trace=openat");
    const char* whose = own ? "this printer's document" : "another program's document";
    ASSERT_EQ(print.exit_code, 0) << whose << print.output;
    const std::set<std::string> cairo = openers(log, "libcairo.so");
    const std::set<std::string> qpdf = openers(log, "libqpdf.so");
    EXPECT_FALSE(cairo.empty()) << whose;
    EXPECT_EQ(qpdf.empty(), own) << whose;
    for (const std::string& pid : cairo) EXPECT_EQ(qpdf.count(pid), 0u) << pid << " loads both";
    EXPECT_EQ(pdf_info(pdf, "Pages"), "2") << whose;
  }
}

TEST_F(PdfE2E, ALockAnotherProcessKeepsIsNamedByPrintAndCheckPrinter) {
  ira::testing::HangGuard guard(60);
  TempDir dir;
  const std::string pdf = dir / "report.pdf";
  const std::string held = "another process holds the lock on " + dir.path().string();
  // flock(1) holds the directory's lock for as long as its command runs.
  const auto lock =
      run_command("flock " + quote(dir.path()) + " sleep 600 >/dev/null 2>&1 & echo $!");
  const int holder = std::atoi(lock.output.c_str());
  ASSERT_GT(holder, 0);
  bool taken = false;
  for (int look = 0; look < 200 && !taken; ++look) {
    taken = run_command("flock -n " + quote(dir.path()) + " true").exit_code != 0;
    if (!taken) std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  ASSERT_TRUE(taken) << "flock never took the lock";
  const auto check =
      run_command(quote(IRA60_BINARY) + " --check-printer --printer " + quote("pdf:" + pdf));
  const auto print = print_to(pdf);
  run_command("pkill -P " + std::to_string(holder) + "; kill " + std::to_string(holder));
  EXPECT_EQ(check.exit_code, 1) << check.output;
  EXPECT_TRUE(contains(check.output, "Status: not ready: " + held + " (status 08h)"))
      << check.output;
  EXPECT_EQ(print.exit_code, 1) << print.output;
  EXPECT_TRUE(contains(print.output, held)) << print.output;
  EXPECT_FALSE(std::filesystem::exists(pdf));
}

TEST_F(PdfE2E, AFailedRenameIsAFailureThatKeepsTheOldDocumentAndLeavesNoTemporary) {
  IRA60_REQUIRE_STRACE();
  TempDir dir;
  const std::string pdf = dir / "report.pdf";
  ASSERT_EQ(print_to(pdf).exit_code, 0);
  const std::string old = read_text(pdf);
  const auto failed = print_to(pdf,
                               "env ASAN_OPTIONS=detect_leaks=0 strace -f -qq -o /dev/null "
                               "-e trace=renameat -e inject=renameat:error=EIO");
  EXPECT_EQ(failed.exit_code, 1) << failed.output;
  EXPECT_TRUE(contains(failed.output, pdf + " could not be written: Input/output error"))
      << failed.output;
  EXPECT_EQ(read_text(pdf), old);
  EXPECT_EQ(others(dir.path(), "report.pdf"), std::vector<std::string>{});
}

// How often the log of strace's openat calls opens `name` to read it.
int opened_to_read(const std::string& log, const std::string& name) {
  std::ifstream in(log);
  int count = 0;
  for (std::string line; std::getline(in, line);)
    if (contains(line, "/" + name + "\"") || contains(line, "\"" + name + "\""))
      count += contains(line, "O_RDONLY") && !contains(line, "ENOENT") ? 1 : 0;
  return count;
}

// --check-printer reads an existing document once; --print reads it once too, and
// opens it once more under the directory's lock only to copy its bytes into the
// new document, never to read it again.
TEST_F(PdfE2E, CheckPrinterAndPrintReadAnExistingDocumentOnce) {
  IRA60_REQUIRE_STRACE();
  TempDir dir;
  const std::string pdf = dir / "report.pdf";
  ASSERT_EQ(print_to(pdf).exit_code, 0);
  const std::string log = dir / "strace.log";
  const auto check = run_command(under_strace(log, "openat") + " --check-printer --printer " +
                                 quote("pdf:" + pdf) + " 2>&1");
  EXPECT_EQ(check.exit_code, 0) << check.output;
  EXPECT_EQ(opened_to_read(log, "report.pdf"), 1) << read_text(log);
  const auto print = print_to(
      pdf, "env ASAN_OPTIONS=detect_leaks=0 strace -f -qq -o " + quote(log) + " -e trace=openat");
  EXPECT_EQ(print.exit_code, 0) << print.output;
  EXPECT_EQ(opened_to_read(log, "report.pdf"), 2) << read_text(log);
}

TEST_F(PdfE2E, TemporaryNamesAreNeverTheSameInTwoRuns) {
  IRA60_REQUIRE_STRACE();
  TempDir dir;
  const std::string pdf = dir / "report.pdf";
  ASSERT_EQ(print_to(pdf).exit_code, 0);
  std::vector<std::string> names;
  for (int run = 0; run < 2; ++run) {
    const std::string log = dir / ("calls" + std::to_string(run) + ".log");
    ASSERT_EQ(print_to(pdf, "env ASAN_OPTIONS=detect_leaks=0 strace -f -qq -e trace=linkat -o " +
                                quote(log))
                  .exit_code,
              0);
    const std::string calls = read_text(log);
    const std::size_t at = calls.find(".report.pdf.ira60-");
    ASSERT_NE(at, std::string::npos) << calls;
    names.push_back(calls.substr(at, 24));
    std::filesystem::remove(log);
  }
  EXPECT_NE(names[0], names[1]);
}

// Each module that does not load makes the printer not ready, named: the
// drawing always, the reading where there is a document only it reads.
TEST_F(PdfE2E, ABrokenDrawingOrReadingModuleMakesCheckPrinterSayNotReady) {
  const std::filesystem::path build = std::filesystem::path(IRA60_BINARY).parent_path();
  struct Case {
    const char* broken;
    bool document;  // a document is there already
    const char* reason;
  };
  for (const Case& c : {Case{"libira60_pdf_draw.so", false, "the drawing module is broken: "},
                        Case{"libira60_pdf_draw.so", true, "the drawing module is broken: "},
                        Case{"libira60_pdf_read.so", true, "the reading module is broken: "}}) {
    TempDir dir;
    const std::string program = dir / "ira60";
    std::filesystem::copy_file(IRA60_BINARY, program);
    for (const char* module : {"libira60_pdf.so", "libira60_pdf_draw.so", "libira60_pdf_read.so"})
      if (std::string_view(module) != c.broken)
        std::filesystem::copy_file(build / module, dir / module);
    ira::testing::write_file(dir / c.broken, "not a module\n");
    const std::string pdf = dir / "report.pdf";
    if (c.document) {
      ASSERT_EQ(print_to(pdf).exit_code, 0);
      rewrite_with_object_streams(pdf);
    }
    const auto check =
        run_command(quote(program) + " --check-printer --printer " + quote("pdf:" + pdf));
    EXPECT_EQ(check.exit_code, 1) << c.broken << check.output;
    EXPECT_TRUE(contains(check.output, std::string("Status: not ready: ") + c.reason))
        << c.broken << check.output;
  }
}

// The children of a process, from /proc.
std::vector<int> children_of(int pid) {
  std::ifstream in("/proc/" + std::to_string(pid) + "/task/" + std::to_string(pid) + "/children");
  std::vector<int> pids;
  for (int child = 0; in >> child;) pids.push_back(child);
  return pids;
}

TEST_F(PdfE2E, ADocumentPastTheReadersMemoryIsNotReadyAndEscapeTypedWhileItIsReadGivesUp) {
  TempDir dir;
  const std::string pdf = dir / "planted.pdf";
  // 4 kB on disk that inflate to 1.5 GB when the document is read.
  const std::string bomb = ira::testing::xref_stream_bomb(1, 1536);
  ira::testing::write_file(pdf, bomb);
#ifdef IRA60_SANITIZER_BUILD
  // The sanitizer's allocator ends the reading child itself, with its own report.
  const std::string reason = "reading " + pdf + " failed";
#else
  const std::string reason =
      "reading " + pdf + " needed more than the 1024 MB of memory it may take";
#endif
  const auto check =
      run_command(quote(IRA60_BINARY) + " --check-printer --printer " + quote("pdf:" + pdf));
  EXPECT_EQ(check.exit_code, 1) << check.output;
  EXPECT_TRUE(contains(check.output, "Status: not ready: " + reason + " (status 08h)"))
      << check.output;
  const auto print = print_to(pdf);
  EXPECT_EQ(print.exit_code, 1) << print.output;
  EXPECT_TRUE(contains(print.output, "is not ready: " + reason)) << print.output;

  // P starts the child that reads it; Escape, typed while it reads, gives up.
  TmuxSession s(printer_options("pdf:" + pdf));
  ASSERT_TRUE(enter_worked_example(s));
  const int program = s.pid();
  ASSERT_GT(program, 0);
  s.type("p");
  ASSERT_TRUE(s.wait_until([&] { return !children_of(program).empty(); })) << "no reading child";
  s.keys("Escape");
  ASSERT_TRUE(s.wait_until([&] {
    return s.format("#{cursor_y}") == "6" && contains(s.row(6), "Assuming That $  2,000");
  })) << screen_dump(s);
  EXPECT_TRUE(blank(s.row(0))) << s.row(0);
  EXPECT_EQ(children_of(program), std::vector<int>{});
  // The age field still offers 30: no report ran.
  std::this_thread::sleep_for(std::chrono::milliseconds(50));  // Escape alone, not a key's start
  s.keys("Enter");
  s.keys("Enter");
  s.keys("Enter");
  ASSERT_TRUE(s.wait_for_text("Total Value of IRA at Age 60: $ ****259,288.05")) << screen_dump(s);
  exit_from_final_choice(s);
  EXPECT_TRUE(read_text(pdf) == bomb) << "the planted document was changed";
}

struct SignalCase {
  const char* name;
  int signal;
};

void PrintTo(const SignalCase& c, std::ostream* os) {
  *os << c.name;
}

class PdfSignalledE2E : public ::testing::TestWithParam<SignalCase> {
 protected:
  void SetUp() override {
    IRA60_REQUIRE_PDF_TOOLS();
    IRA60_REQUIRE_STRACE();
  }
};

// Starts `command` through the shell with nothing on its standard streams; its pid.
pid_t start_command(const std::string& command) {
  const std::string line = "exec " + command + " </dev/null >/dev/null 2>&1";
  const pid_t pid = ::fork();
  if (pid == 0) {
    ::execl("/bin/sh", "sh", "-c", line.c_str(), static_cast<char*>(nullptr));
    ::_exit(127);
  }
  return pid;
}

// Waits `limit` at most for the process to end; its wait status, or -1.
int wait_status(pid_t pid, std::chrono::seconds limit) {
  const auto until = std::chrono::steady_clock::now() + limit;
  int status = 0;
  while (std::chrono::steady_clock::now() < until) {
    if (::waitpid(pid, &status, WNOHANG) == pid) return status;
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  ::kill(pid, SIGKILL);
  ::waitpid(pid, &status, 0);
  return -1;
}

// The line of the tracer's log at which a process other than `except` ended by
// `how` ("killed by SIGKILL"), or of `only` when it is not 0; npos when none did.
std::size_t ended_at(const std::vector<std::string>& lines, const std::string& how, int only,
                     int except) {
  for (std::size_t i = 0; i < lines.size(); ++i) {
    if (!contains(lines[i], "+++ " + how + " +++")) continue;
    const int pid = std::atoi(lines[i].c_str());
    if ((only == 0 || pid == only) && pid != except) return i;
  }
  return std::string::npos;
}

TEST_P(PdfSignalledE2E, EndsTheDrawingChildBeforeTheProgramEndsAndAddsNoReport) {
  const SignalCase& c = GetParam();
  ira::testing::HangGuard guard(60);
  TempDir dir;
  const std::string pdf = dir / "report.pdf";
  ASSERT_EQ(print_to(pdf).exit_code, 0);
  const std::string old = read_text(pdf);
  const std::string log = dir / "calls.log";
  // The drawing child is held at its rename for 4 s, with the report ready to
  // take the document's name.
  const pid_t tracer = start_command(
      "env ASAN_OPTIONS=detect_leaks=0 strace -f -q -o " + quote(log) +
      " -e trace=renameat -e inject=renameat:delay_enter=4000000 " + quote(IRA60_BINARY) +
      " --print --printer " + quote("pdf:" + pdf) + " --rate 8.0 --age 30");
  ASSERT_GT(tracer, 0);
  const auto held = [&] { return contains(read_text(log), "renameat("); };
  for (int look = 0; look < 750 && !held(); ++look)
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  ASSERT_TRUE(held()) << read_text(log);
  const std::vector<int> program = children_of(tracer);
  ASSERT_EQ(program.size(), 1u);
  ASSERT_EQ(::kill(program[0], c.signal), 0);
  // strace ends as its program did.
  const int status = wait_status(tracer, std::chrono::seconds(20));
  ASSERT_NE(status, -1) << "the program did not end";
  EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == c.signal) << status;

  std::vector<std::string> lines;
  std::istringstream calls(read_text(log));
  for (std::string line; std::getline(calls, line);) lines.push_back(line);
  const std::size_t child_ended = ended_at(lines, "killed by SIGKILL", 0, program[0]);
  const std::size_t program_ended =
      ended_at(lines, std::string("killed by ") + c.name, program[0], 0);
  ASSERT_NE(program_ended, std::string::npos) << read_text(log);
  ASSERT_NE(child_ended, std::string::npos) << read_text(log);
  EXPECT_LT(child_ended, program_ended) << "the program ended before its child\n" << read_text(log);
  EXPECT_FALSE(contains(read_text(log), "= 0 (DELAYED)")) << read_text(log);
  EXPECT_EQ(read_text(pdf), old) << "a report was added after the program's end";
}

INSTANTIATE_TEST_SUITE_P(Signal, PdfSignalledE2E,
                         ::testing::Values(SignalCase{"SIGTERM", SIGTERM},
                                           SignalCase{"SIGHUP", SIGHUP}),
                         [](const ::testing::TestParamInfo<SignalCase>& info) {
                           return std::string(info.param.name);
                         });

}  // namespace
}  // namespace ira::e2e
