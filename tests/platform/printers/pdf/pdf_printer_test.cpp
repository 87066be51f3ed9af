// The PDF printer through the printer interface, read back with the real PDF tools.
#include "platform/printers/pdf/pdf_printer.h"
#include "platform/printers/pdf/own_reading.h"
#include "platform/printers/pdf/pdf_reading.h"

#include <dirent.h>
#include <fcntl.h>
#include <pwd.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cctype>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <tuple>
#include <vector>

#include <gtest/gtest.h>

#include "pdf_tools.h"
#include "planted_pdf.h"
#include "platform/cp437.h"
#include "platform/printers/pdf/paper.h"
#include "platform/printers/printer_factory.h"
#include "temp_dir.h"

namespace ira::platform::printers::pdf {
namespace {

using ira::testing::pdf_fonts;
using ira::testing::pdf_info;
using ira::testing::pdf_lines;
using ira::testing::pdf_words;
using ira::testing::PlacedWord;
using ira::testing::quote;
using ira::testing::read_file;
using ira::testing::run_command;
using ira::testing::TempDir;

std::span<const std::uint8_t> bytes_of(std::string_view text) {
  return {reinterpret_cast<const std::uint8_t*>(text.data()), text.size()};
}

// Prints the bytes as one job; true when the job ended well.
bool print_job(Printer& printer, std::string_view bytes) {
  // The printer must take all bytes in one write. The checks are EXPECT because ASSERT cannot be
  // used in a function that returns a value, so end_job runs even after a mismatch and its result
  // is what the caller sees.
  printer.begin_job();
  const PrinterWrite written = printer.write(bytes_of(bytes));
  EXPECT_EQ(written.written, bytes.size());
  EXPECT_EQ(written.status, PrinterWrite::Status::kOk);
  return printer.end_job();
}

// A document of this printer's is read by its syntax alone; what that finds is
// what the reading module finds of it, so a job adds its pages the same way
// whichever read it.
TEST(PdfPrinter, BothReadingsFindTheSameOfADocument) {
  IRA60_REQUIRE_PDF_TOOLS();
  TempDir dir;
  const std::string path = dir / "both.pdf";
  {
    PdfPrinter printer(path, kLetter);
    for (const char* job : {"one\f\r", "two\f\rthree\f\r"}) ASSERT_TRUE(print_job(printer, job));
  }
  const std::string bytes = read_file(path);
  ira::platform::printers::pdf::DocumentTail own;
  ira::platform::printers::pdf::DocumentTail read;
  ASSERT_TRUE(ira::platform::printers::pdf::read_own_tail(bytes, own));
  ASSERT_TRUE(ira::platform::printers::pdf::can_take_pages(bytes, &read));
  EXPECT_EQ(own.shared.size(), 2u);  // the resource dictionary and the font
  EXPECT_EQ(own, read);
}

// The words of the document's lines, in order.
std::vector<std::string> line_words(const std::string& path) {
  std::vector<std::string> words;
  for (const std::string& line : pdf_lines(path))
    if (!line.empty() && line != "\f") words.push_back(line);
  return words;
}

// The files in a directory.
std::vector<std::string> entries(const std::filesystem::path& dir) {
  // Hidden files are listed too, which is how a leftover temporary file is noticed.
  // Sub-directories appear by name without their contents. The iterator's order is unspecified,
  // hence the sort.
  std::vector<std::string> names;
  for (const auto& e : std::filesystem::directory_iterator(dir))
    names.push_back(e.path().filename());
  std::sort(names.begin(), names.end());
  return names;
}

// Words in reading order: page, line, column, then text for words at one cell.
std::vector<PlacedWord> sorted(std::vector<PlacedWord> words) {
  // The text breaks ties for overstruck words. "Total" and "_____" in the same cell come out in
  // that order because 'T' is below '_' in ASCII, and the expected lists must follow the same
  // rule.
  std::sort(words.begin(), words.end(), [](const PlacedWord& a, const PlacedWord& b) {
    return std::tie(a.page, a.line, a.col, a.text) < std::tie(b.page, b.line, b.col, b.text);
  });
  return words;
}

struct FormCase {
  // Becomes part of the test's name, so it must be unique and hold only letters and digits.
  const char* name;
  std::string bytes;
  int pages;
  std::vector<PlacedWord> words;  // in reading order, two at a cell by their text
};

// GoogleTest finds this by argument-dependent lookup and shows the name instead of dumping the raw
// job bytes.
void PrintTo(const FormCase& c, std::ostream* os) {
  *os << c.name;
}

const std::string kTooLong = [] {
  std::string s;
  // Ten times ten digits make 100 characters, 20 more than the 80 columns of the form.
  for (int i = 0; i < 10; ++i) s += "0123456789";
  return s;
}();

const std::vector<FormCase>& form_cases() {
  static const std::vector<FormCase> cases = {
      {"OverstrikeAfterCrDrawsBoth",
       "Total\r_____\r\nabc\rx\r\n",
       1,
       {{1, 0, 0, "Total"}, {1, 0, 0, "_____"}, {1, 1, 0, "abc"}, {1, 1, 0, "x"}}},
      {"TabGoesToTheNextMultipleOf8",
       "a\tb\t\tc\r\n12345678\tx\r\n",
       1,
       {{1, 0, 0, "a"}, {1, 0, 8, "b"}, {1, 0, 24, "c"}, {1, 1, 0, "12345678"}, {1, 1, 16, "x"}}},
      {"LineTooLongIsCutAtTheRightMargin",
       kTooLong + "\r\nnext\r\n",
       1,
       {{1, 0, 0, kTooLong.substr(0, 80)}, {1, 1, 0, "next"}}},
      {"BytesBelow20hPrintNothingAndDoNotMove",
       std::string("a\x01\x1b\x07\x00z\r\n", 8),
       1,
       {{1, 0, 0, "az"}}},
      {"LineFeedKeepsTheColumn", "ab\ncd\r\n", 1, {{1, 0, 0, "ab"}, {1, 1, 2, "cd"}}},
      {"FormFeedEndsThePageAndAFinalOneLeavesNoEmptyPage",
       "one\f\r\r\ntwo\f\r",
       2,
       {{1, 0, 0, "one"}, {2, 1, 0, "two"}}},
      {"FormFeedOnAnEmptyPageEjectsABlankSheet",
       "one\f\f\rthree\f\r",
       3,
       {{1, 0, 0, "one"}, {3, 0, 0, "three"}}},
      {"LinePastTheLastStartsANewPage",
       "top" + std::string(60, '\n') + "\rover\r\n",
       2,
       {{1, 0, 0, "top"}, {2, 0, 0, "over"}}},
  };
  return cases;
}

class PdfForm : public ::testing::TestWithParam<FormCase> {};

// Runs once for each row of form_cases().
TEST_P(PdfForm, BytesLandWhereALinePrinterPutsThem) {
  IRA60_REQUIRE_PDF_TOOLS();
  const FormCase& c = GetParam();
  TempDir dir;
  const std::string path = dir / "form.pdf";
  PdfPrinter printer(path, kLetter);
  ASSERT_TRUE(print_job(printer, c.bytes));
  // The page count is checked apart from the words because a blank sheet has none:
  // "one\f\f\rthree\f\r" puts words on pages 1 and 3 alone, yet must give 3 pages.
  EXPECT_EQ(pdf_info(path, "Pages"), std::to_string(c.pages));
  EXPECT_EQ(sorted(pdf_words(path)), c.words);
}

INSTANTIATE_TEST_SUITE_P(Bytes, PdfForm, ::testing::ValuesIn(form_cases()),
                         [](const ::testing::TestParamInfo<FormCase>& info) {
                           return std::string(info.param.name);
                         });

TEST(PdfPrinter, EveryCodeIsDrawnInTheEmbeddedFontAndReadsBackAsItsCharacter) {
  IRA60_REQUIRE_PDF_TOOLS();
  TempDir dir;
  const std::string path = dir / "codes.pdf";
  // Codes 21h to FEh, 16 to a line, each after a blank so that every one is a word;
  // FFh is the non-breaking space and 20h the blank, which strike nothing visible.
  std::string bytes;
  std::vector<std::string> expected;
  for (int code = 0x21; code <= 0xFE; ++code) {
    bytes += ' ';
    bytes += static_cast<char>(code);
    if (code % 16 == 15) bytes += "\r\n";
    const char32_t u = cp437_to_unicode(static_cast<std::uint8_t>(code));
    std::string utf8;
    if (u < 0x80) {
      utf8 = static_cast<char>(u);
    } else if (u < 0x800) {
      utf8 = {static_cast<char>(0xC0 | (u >> 6)), static_cast<char>(0x80 | (u & 0x3F))};
    } else {
      utf8 = {static_cast<char>(0xE0 | (u >> 12)), static_cast<char>(0x80 | ((u >> 6) & 0x3F)),
              static_cast<char>(0x80 | (u & 0x3F))};
    }
    expected.push_back(utf8);
  }
  PdfPrinter printer(path, kLetter);
  ASSERT_TRUE(print_job(printer, bytes + "\f\r"));

  const std::vector<PlacedWord> words = pdf_words(path);
  ASSERT_EQ(words.size(), expected.size());
  for (std::size_t i = 0; i < words.size(); ++i) {
    const int code = 0x21 + static_cast<int>(i);
    EXPECT_EQ(words[i].text, expected[i]) << "code " << std::hex << code;
    // The first line starts at 21h, the others at a multiple of 16.
    EXPECT_EQ(words[i].col, 2 * (code % 16 - (code < 0x30 ? 1 : 0)) + 1)
        << "code " << std::hex << code;
  }

  // Every font is DejaVu Sans Mono, embedded, with a map back to Unicode.
  const auto fonts = run_command("pdffonts " + quote(path));
  ASSERT_EQ(fonts.exit_code, 0) << fonts.output;
  int font_rows = 0;
  std::size_t at = fonts.output.find("\n---");
  for (at = fonts.output.find('\n', at + 1);
       at != std::string::npos && at + 1 < fonts.output.size();
       at = fonts.output.find('\n', at + 1)) {
    const std::string row = fonts.output.substr(at + 1, fonts.output.find('\n', at + 1) - at - 1);
    if (row.empty()) continue;
    ++font_rows;
    EXPECT_NE(row.find("DejaVuSansMono"), std::string::npos) << row;
    EXPECT_NE(row.find(" yes yes yes "), std::string::npos) << "embedded, subset, Unicode: " << row;
  }
  EXPECT_GE(font_rows, 1) << fonts.output;

  const auto check = run_command("qpdf --check " + quote(path));
  EXPECT_EQ(check.exit_code, 0) << check.output;
  EXPECT_EQ(check.output.find("WARNING"), std::string::npos) << check.output;
}

// What a job needs of the document comes from the job before (the printer that
// wrote it), from the readiness check's reading, or from a reading of its own:
// the same pages are added the same way, to the byte.
TEST(PdfPrinter, PagesAreAddedAlikeWhoeverReadTheDocumentLast) {
  IRA60_REQUIRE_PDF_TOOLS();
  TempDir dir;
  const std::string first = dir / "first.pdf";
  {
    PdfPrinter printer(first, kLetter);
    ASSERT_TRUE(print_job(printer, "first report\f\r"));
  }
  const std::vector<std::string> jobs = {"second $1,234.56\f\r", "[third]\r\n~zZ\f\r",
                                         "fourth\f\rfifth\f\r"};
  struct Way {
    const char* name;
    std::string path;
  };
  std::vector<Way> ways = {{"one printer for every job", dir / "one.pdf"},
                           {"a new printer checked first for each job", dir / "checked.pdf"},
                           {"a new printer not checked for each job", dir / "unchecked.pdf"}};
  for (const Way& way : ways) std::filesystem::copy_file(first, way.path);
  {
    PdfPrinter printer(ways[0].path, kLetter);
    for (const std::string& job : jobs) ASSERT_TRUE(print_job(printer, job)) << ways[0].name;
  }
  for (const std::string& job : jobs) {
    PdfPrinter checked(ways[1].path, kLetter);
    ASSERT_EQ(checked.status(), 0x90) << checked.not_ready_reason();
    ASSERT_TRUE(print_job(checked, job)) << ways[1].name;
    PdfPrinter unchecked(ways[2].path, kLetter);
    ASSERT_TRUE(print_job(unchecked, job)) << ways[2].name;
  }
  const std::string unchecked = read_file(ways[2].path);
  for (const Way& way : ways) EXPECT_EQ(read_file(way.path), unchecked) << way.name;
  EXPECT_EQ(pdf_fonts(ways[0].path).size(), 1u);
  const auto check = run_command("qpdf --check " + quote(ways[0].path) + " 2>&1");
  EXPECT_EQ(check.exit_code, 0) << check.output;
}

// What a reading found is of the document as it was: another printer's job added
// since, the job reads the document again and keeps the other's page.
TEST(PdfPrinter, AJobAfterAnotherPrintersReadsTheDocumentAgainAndKeepsItsPages) {
  IRA60_REQUIRE_PDF_TOOLS();
  TempDir dir;
  const std::string path = dir / "shared.pdf";
  {
    PdfPrinter first(path, kLetter);
    ASSERT_TRUE(print_job(first, "first\f\r"));
  }
  PdfPrinter late(path, kLetter);
  ASSERT_EQ(late.status(), 0x90) << late.not_ready_reason();
  {
    PdfPrinter other(path, kLetter);
    ASSERT_TRUE(print_job(other, "other\f\r"));
  }
  ASSERT_TRUE(print_job(late, "late\f\r"));
  EXPECT_EQ(line_words(path), (std::vector<std::string>{"first", "other", "late"}));
  const auto check = run_command("qpdf --check " + quote(path) + " 2>&1");
  EXPECT_EQ(check.exit_code, 0) << check.output;
}

TEST(PdfPrinter, EachJobIsAddedOnANewPageToTheDocumentWhoeverWroteIt) {
  IRA60_REQUIRE_PDF_TOOLS();
  TempDir dir;
  const std::string path = dir / "jobs.pdf";
  PdfPrinter printer(path, kLetter);
  // A job that ends without a form feed still leaves its page to the next job.
  ASSERT_TRUE(print_job(printer, "\r\n\r\nfirst report\r\n"));
  EXPECT_EQ(pdf_info(path, "Pages"), "1");
  EXPECT_EQ(sorted(pdf_words(path)),
            (std::vector<PlacedWord>{{1, 2, 0, "first"}, {1, 2, 6, "report"}}));
  ASSERT_TRUE(print_job(printer, "second\f\r"));
  EXPECT_EQ(pdf_info(path, "Pages"), "2");
  EXPECT_EQ(
      sorted(pdf_words(path)),
      (std::vector<PlacedWord>{{1, 2, 0, "first"}, {1, 2, 6, "report"}, {2, 0, 0, "second"}}));
  // Nothing but the document is left in the directory.
  EXPECT_EQ(entries(dir.path()), std::vector<std::string>{"jobs.pdf"});

  // A new run adds its pages to the document an earlier run wrote.
  PdfPrinter next_run(path, kLetter);
  ASSERT_TRUE(print_job(next_run, "new run\f\r"));
  EXPECT_EQ(pdf_info(path, "Pages"), "3");
  EXPECT_EQ(pdf_lines(path),
            (std::vector<std::string>{"first report", "\f", "second", "\f", "new run", "\f"}));
  const auto check = run_command("qpdf --check " + quote(path));
  EXPECT_EQ(check.exit_code, 0) << check.output;
  EXPECT_EQ(entries(dir.path()), std::vector<std::string>{"jobs.pdf"});
}

TEST(PdfPrinter, AJobUsesTheFontTheDocumentHoldsWhenItIsTheSameAndEmbedsItsOwnOtherwise) {
  IRA60_REQUIRE_PDF_TOOLS();
  TempDir dir;
  const std::string path = dir / "shared.pdf";
  PdfPrinter printer(path, kLetter);
  // Jobs of different characters share the font of the first.
  ASSERT_TRUE(print_job(printer, "first 123\f\r"));
  const auto one_job = std::filesystem::file_size(path);
  ASSERT_TRUE(print_job(printer, "Second, $4.56\f\r"));
  ASSERT_TRUE(print_job(printer, "[third]\r\n~zZ\f\r"));
  EXPECT_EQ(pdf_fonts(path).size(), 1u);
  // Without a font of its own a job takes far less than the first.
  EXPECT_LT(std::filesystem::file_size(path) - one_job, one_job / 2);

  // Another program writes the document again, its streams compressed anew: its
  // font is no longer this printer's to the byte, so the next job embeds its own.
  const std::string rewritten = dir / "rewritten.pdf";
  const auto rewrite = run_command("qpdf --recompress-flate --compression-level=1 " + quote(path) +
                                   " " + quote(rewritten));
  ASSERT_EQ(rewrite.exit_code, 0) << rewrite.output;
  std::filesystem::rename(rewritten, path);
  PdfPrinter next(path, kLetter);
  ASSERT_TRUE(print_job(next, "fourth 123\f\r"));
  EXPECT_EQ(pdf_fonts(path).size(), 2u);
  EXPECT_EQ(pdf_lines(path),
            (std::vector<std::string>{"first 123", "\f", "Second, $4.56", "\f", "[third]", "~zZ",
                                      "\f", "fourth 123", "\f"}));
  const auto check = run_command("qpdf --check " + quote(path));
  EXPECT_EQ(check.exit_code, 0) << check.output;
}

TEST(PdfPrinter, AFailedWriteKeepsTheEarlierDocumentAndTheRetryWritesTheWholeOne) {
  IRA60_REQUIRE_PDF_TOOLS();
  TempDir dir;
  const std::string path = dir / "kept.pdf";
  PdfPrinter printer(path, kLetter);
  ASSERT_TRUE(print_job(printer, "first\f\r"));
  const std::string first = read_file(path);

  // A file-size limit fails the write as a full disk does.
  rlimit old_limit{};
  ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &old_limit), 0);
  rlimit small = old_limit;
  small.rlim_cur = 2048;
  ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
  const bool ended = print_job(printer, "second\f\r");
  ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &old_limit), 0);
  EXPECT_FALSE(ended);
  EXPECT_EQ(printer.last_error(), EFBIG);
  EXPECT_EQ(printer.not_ready_reason(), path + " could not be written: File too large");
  EXPECT_EQ(read_file(path), first) << "the earlier document was touched";
  EXPECT_EQ(entries(dir.path()), std::vector<std::string>{"kept.pdf"}) << "a partial file was left";

  // The retry writes both jobs again.
  ASSERT_TRUE(printer.end_job());
  EXPECT_EQ(printer.last_error(), 0);
  EXPECT_EQ(pdf_info(path, "Pages"), "2");
  EXPECT_EQ(pdf_lines(path), (std::vector<std::string>{"first", "\f", "second", "\f"}));
  const auto check = run_command("qpdf --check " + quote(path));
  EXPECT_EQ(check.exit_code, 0) << check.output;
}

// The words of a document in reading order, as one string each.
std::vector<std::string> texts(const std::string& path) {
  std::vector<std::string> out;
  for (const PlacedWord& w : sorted(pdf_words(path))) out.push_back(w.text);
  return out;
}

std::string checked(const std::string& path) {
  const auto check = run_command("qpdf --check " + quote(path));
  return check.exit_code == 0 && check.output.find("WARNING") == std::string::npos ? ""
                                                                                   : check.output;
}

TEST(PdfPrinter, TwoProcessesPrintingToOneDocumentAtOnceLoseNoPage) {
  IRA60_REQUIRE_PDF_TOOLS();
  // The waitpid calls below have no time limit of their own, so the guard is set up before the
  // first fork.
  ira::testing::HangGuard guard(120);
  TempDir dir;
  const std::string path = dir / "shared.pdf";
  std::vector<pid_t> children;
  for (const char* copy : {"A", "B"}) {
    // Each child makes its own printer after the fork, so the two share nothing but the document's
    // path.
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      PdfPrinter printer(path, kLetter);
      for (int job = 0; job < 10; ++job) {
        // Leaves with _exit, which runs neither destructors nor exit handlers. The child must not
        // clean up the directory that belongs to the parent, nor go on into the rest of the tests.
        if (!print_job(printer, std::string(copy) + std::to_string(job) + "\f\r")) _exit(1);
      }
      _exit(0);
    }
    children.push_back(child);
  }
  // Both children must have ended before the document is read. Their exit status is what the
  // parent learns of how the jobs went.
  for (const pid_t child : children) {
    int wstatus = 0;
    ASSERT_EQ(waitpid(child, &wstatus, 0), child);
    EXPECT_TRUE(WIFEXITED(wstatus) && WEXITSTATUS(wstatus) == 0);
  }
  EXPECT_EQ(pdf_info(path, "Pages"), "20");
  EXPECT_EQ(checked(path), "");
  // Every job once, and each copy's jobs in its order.
  std::vector<std::string> pages;
  for (const std::string& line : pdf_lines(path))
    if (line != "\f") pages.push_back(line);
  std::vector<std::string> expected_a, expected_b, seen_a, seen_b;
  for (int job = 0; job < 10; ++job) {
    expected_a.push_back("A" + std::to_string(job));
    expected_b.push_back("B" + std::to_string(job));
  }
  // The order between the two copies is left open: A0 B0 A1 and A0 A1 B0 are equally good. Each
  // copy's own pages must be complete and in order. A page that starts with anything but "A" goes
  // to the B list and fails the comparison there.
  for (const std::string& page : pages) (page.starts_with("A") ? seen_a : seen_b).push_back(page);
  EXPECT_EQ(seen_a, expected_a);
  EXPECT_EQ(seen_b, expected_b);
  // Nothing used to keep the two processes apart may stay beside the document.
  EXPECT_EQ(entries(dir.path()), std::vector<std::string>{"shared.pdf"});
}

TEST(PdfPrinter, TheDocumentKeepsItsModeGroupAndLinks) {
  IRA60_REQUIRE_PDF_TOOLS();
  TempDir dir;
  const std::string path = dir / "private.pdf";
  {
    PdfPrinter printer(path, kLetter);
    ASSERT_TRUE(print_job(printer, "one\f\r"));
  }
  // Neither group nor others get any access, so a document recreated with the usual 0644 would be
  // noticed.
  ASSERT_EQ(::chmod(path.c_str(), 0600), 0);
  const bool root = ::geteuid() == 0;
  // Root may give the document any group; another user keeps the one it has.
  const gid_t group = root ? 65534 : ::getegid();
  // An owner of -1 leaves the owner unchanged, so this call sets the group alone.
  ASSERT_EQ(::chown(path.c_str(), static_cast<uid_t>(-1), group), 0);
  // A symbolic link to it, relative, from a sub-directory; a hard link beside it.
  std::filesystem::create_directory(dir.path() / "sub");
  const std::string link = dir / "sub/link.pdf";
  // The target is read from the link's own directory, sub, and not from the current directory. A
  // printer that resolved it from elsewhere would miss the document.
  std::filesystem::create_symlink("../private.pdf", link);
  const std::string hard = dir / "hard.pdf";
  std::filesystem::create_hard_link(path, hard);

  PdfPrinter through_link(link, kLetter);
  ASSERT_EQ(through_link.status(), 0x90) << through_link.not_ready_reason();
  ASSERT_TRUE(print_job(through_link, "two\f\r"));
  // The new document must go to the link's target. Putting it at the link's own name would turn
  // the link into a plain file and leave private.pdf with one page.
  EXPECT_TRUE(std::filesystem::is_symlink(link));
  EXPECT_EQ(texts(path), (std::vector<std::string>{"one", "two"}));
  struct stat st {};
  ASSERT_EQ(::stat(path.c_str(), &st), 0);
  // The mask drops the file type bits that st_mode also carries and keeps the permissions with the
  // set-id and sticky bits.
  EXPECT_EQ(st.st_mode & 07777, 0600u);
  EXPECT_EQ(st.st_gid, group);
  // The hard link is replaced like any other document: the other name keeps the old one.
  EXPECT_EQ(texts(hard), std::vector<std::string>{"one"});
  EXPECT_EQ(entries(dir.path()), (std::vector<std::string>{"hard.pdf", "private.pdf", "sub"}));
}

TEST(PdfPrinter, AnOldDocumentKeepsModeBitsTheUmaskWouldClear) {
  IRA60_REQUIRE_PDF_TOOLS();
  TempDir dir;
  const std::string path = dir / "shared.pdf";
  {
    PdfPrinter printer(path, kLetter);
    ASSERT_TRUE(print_job(printer, "one\f\r"));
  }
  ASSERT_EQ(::chmod(path.c_str(), 0666), 0);
  // Under this umask a file created with 0666 ends up 0644, so the old mode survives only if it is
  // set explicitly on the new file. The umask belongs to the whole process and is put back before
  // any ASSERT can return.
  const mode_t old = ::umask(022);
  PdfPrinter printer(path, kLetter);
  const bool ended = print_job(printer, "two\f\r");
  ::umask(old);
  ASSERT_TRUE(ended);
  EXPECT_EQ(texts(path), (std::vector<std::string>{"one", "two"}));
  struct stat st {};
  ASSERT_EQ(::stat(path.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 07777, 0666u);
}

struct UmaskCase {
  mode_t umask;
  // What is left of 0666 once the umask's bits are cleared: 027 takes the write bit from the group
  // and both bits from the others, giving 0640.
  mode_t mode;
};

void PrintTo(const UmaskCase& c, std::ostream* os) {
  char text[32];
  std::snprintf(text, sizeof text, "umask %03o gives %03o", c.umask, c.mode);
  *os << text;
}

class PdfNewDocument : public ::testing::TestWithParam<UmaskCase> {};

TEST_P(PdfNewDocument, GetsTheModeTheUmaskLeaves) {
  IRA60_REQUIRE_PDF_TOOLS();
  TempDir dir;
  const std::string path = dir / "new.pdf";
  // Set before the printer is made, so the constructor and the job both run under it.
  const mode_t old = ::umask(GetParam().umask);
  PdfPrinter printer(path, kLetter);
  const bool ended = print_job(printer, "new\f\r");
  ::umask(old);
  ASSERT_TRUE(ended);
  struct stat st {};
  ASSERT_EQ(::stat(path.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 07777, GetParam().mode);
}

INSTANTIATE_TEST_SUITE_P(Umask, PdfNewDocument,
                         ::testing::Values(UmaskCase{022, 0644}, UmaskCase{027, 0640},
                                           UmaskCase{002, 0664}),
                         [](const ::testing::TestParamInfo<UmaskCase>& info) {
                           char name[32];
                           // Gives names such as Umask022Gives644, in letters and digits as
                           // GoogleTest requires.
                           std::snprintf(name, sizeof name, "Umask%03oGives%03o", info.param.umask,
                                         info.param.mode);
                           return std::string(name);
                         });

TEST(PdfPrinter, WhatIsNotADocumentItCanReadIsNeverOverwritten) {
  IRA60_REQUIRE_PDF_TOOLS();
  TempDir dir;
  // A whole document cut short: no longer one that can be read; and one encrypted
  // (with a password to open it, and with none), which is never added to.
  std::string cut;
  std::vector<std::string> encrypted;
  {
    const std::string whole = dir / "whole.pdf";
    PdfPrinter printer(whole, kLetter);
    ASSERT_TRUE(print_job(printer, "whole\f\r"));
    cut = read_file(whole).substr(0, read_file(whole).size() / 2);
    for (const char* password : {"secret", ""}) {
      const std::string sealed = dir / "sealed.pdf";
      const auto made = run_command("qpdf --encrypt " + quote(password) + " owner 256 -- " +
                                    quote(whole) + " " + quote(sealed) + " 2>&1");
      ASSERT_EQ(made.exit_code, 0) << made.output;
      encrypted.push_back(read_file(sealed));
    }
  }
  for (const std::string& content :
       {std::string("a text file\n"), cut, encrypted[0], encrypted[1]}) {
    const std::string path = dir / "not.pdf";
    ira::testing::write_file(path, content);
    PdfPrinter printer(path, kLetter);
    EXPECT_EQ(printer.status(), 0x08);
    EXPECT_EQ(printer.not_ready_reason(),
              path + " holds something other than a PDF document this printer can add pages to");
    EXPECT_FALSE(print_job(printer, "lost?\f\r"));
    EXPECT_EQ(printer.last_error(), EINVAL);
    EXPECT_EQ(read_file(path), content);
  }
  // The document this printer wrote last, then written over where it stands.
  const std::string own = dir / "own.pdf";
  PdfPrinter printer(own, kLetter);
  ASSERT_TRUE(print_job(printer, "mine\f\r"));
  EXPECT_EQ(printer.status(), 0x90) << printer.not_ready_reason();
  ira::testing::write_file(own, "a text file\n");
  EXPECT_EQ(printer.status(), 0x08);
}

TEST(PdfPrinter, TemporaryFilesOfThisPrinterOlderThanAMinuteAreRemovedAtTheNextJob) {
  IRA60_REQUIRE_PDF_TOOLS();
  TempDir dir;
  const std::string path = dir / "report.pdf";
  const std::vector<std::string> names = {".report.pdf.ira60-abc123", ".report.pdf.ira60-fresh1",
                                          ".other.pdf.ira60-abc123", ".report.pdf.ira60-toolong"};
  for (const std::string& name : names) ira::testing::write_file(dir / name, "partial");
  // Two minutes old, but for the fresh one.
  const auto old = std::filesystem::file_time_type::clock::now() - std::chrono::minutes(2);
  for (const std::string& name : names)
    if (name != ".report.pdf.ira60-fresh1") std::filesystem::last_write_time(dir / name, old);
  // Of the name form and old, but a link (to a file that must stay) and, where
  // files can be given away, another user's file: neither is touched.
  ira::testing::write_file(dir / "target", "kept");
  const std::string link = dir / ".report.pdf.ira60-link01";
  std::filesystem::create_symlink(dir / "target", link);
  const timespec two_minutes_ago[2] = {{::time(nullptr) - 120, 0}, {::time(nullptr) - 120, 0}};
  ASSERT_EQ(::utimensat(AT_FDCWD, link.c_str(), two_minutes_ago, AT_SYMLINK_NOFOLLOW), 0);
  std::vector<std::string> left = {".other.pdf.ira60-abc123",
                                   ".report.pdf.ira60-fresh1",
                                   ".report.pdf.ira60-link01",
                                   ".report.pdf.ira60-toolong",
                                   "report.pdf",
                                   "target"};
  if (::geteuid() == 0) {
    const std::string theirs = dir / ".report.pdf.ira60-theirs";
    ira::testing::write_file(theirs, "theirs");
    ASSERT_EQ(::chown(theirs.c_str(), 65534, 65534), 0);
    std::filesystem::last_write_time(theirs, old);
    left.insert(left.begin() + 3, ".report.pdf.ira60-theirs");
  }
  PdfPrinter printer(path, kLetter);
  ASSERT_TRUE(print_job(printer, "report\f\r"));
  EXPECT_EQ(entries(dir.path()), left);
  EXPECT_EQ(read_file(dir / "target"), "kept");
}

// Skips a test that needs root (to make a second user, to give files away); in CI
// (CI=true) that is a failure.
#define IRA60_REQUIRE_ROOT(why)                                                             \
  do {                                                                                      \
    if (::geteuid() != 0) {                                                                 \
      const char* ci = std::getenv("CI");                                                   \
      if (ci != nullptr && std::string_view(ci) == "true") FAIL() << "not root: " << (why); \
      GTEST_SKIP() << "not root: " << (why);                                                \
    }                                                                                       \
  } while (false)

// A second user of the machine, made for the test with useradd and removed after.
class SecondUser {
 public:
  SecondUser() : name_("ira60t" + std::to_string(::getpid() % 100000)) {
    run_command("userdel " + name_ + " 2>/dev/null");
    const auto made = run_command("useradd -M -N -g nogroup -s /bin/false " + name_ + " 2>&1");
    EXPECT_EQ(made.exit_code, 0) << made.output;
    if (const passwd* pw = ::getpwnam(name_.c_str())) uid_ = pw->pw_uid;
  }
  ~SecondUser() { run_command("userdel " + name_ + " 2>&1"); }
  SecondUser(const SecondUser&) = delete;
  SecondUser& operator=(const SecondUser&) = delete;
  uid_t uid() const { return uid_; }
  // Runs `what` as this user in a child process; true when it returned true.
  template <typename F>
  bool as(F what) const {
    const pid_t child = fork();
    if (child == 0) {
      if (setgid(65534) != 0 || setuid(uid_) != 0) _exit(2);
      _exit(what() ? 0 : 1);
    }
    int wstatus = 0;
    return child > 0 && waitpid(child, &wstatus, 0) == child && WIFEXITED(wstatus) &&
           WEXITSTATUS(wstatus) == 0;
  }

 private:
  std::string name_;
  uid_t uid_ = static_cast<uid_t>(-1);
};

TEST(PdfSharedDirectory, AnotherUsersLinkIsNotFollowedAndTheUsersOwnIs) {
  IRA60_REQUIRE_PDF_TOOLS();
  IRA60_REQUIRE_ROOT("a second user plants the links");
  TempDir dir;
  std::filesystem::permissions(dir.path(), std::filesystem::perms(0755));
  const std::filesystem::path shared = dir.path() / "tmp";
  std::filesystem::create_directory(shared);
  std::filesystem::permissions(shared, std::filesystem::perms(01777));
  const std::filesystem::path chosen = dir.path() / "chosen";
  std::filesystem::create_directory(chosen);
  const std::string owned = dir / "owned.pdf";
  {
    PdfPrinter printer(owned, kLetter);
    ASSERT_TRUE(print_job(printer, "root's\f\r"));
  }
  const std::string before = read_file(owned);

  SecondUser other;
  ASSERT_NE(other.uid(), static_cast<uid_t>(-1));
  ASSERT_TRUE(other.as([&] {
    return ::symlink((chosen / "planted.pdf").c_str(), (shared / "new.pdf").c_str()) == 0 &&
           ::symlink(owned.c_str(), (shared / "old.pdf").c_str()) == 0;
  }));
  for (const char* name : {"new.pdf", "old.pdf"}) {
    SCOPED_TRACE(name);
    const std::string link = shared / name;
    PdfPrinter printer(link, kLetter);
    EXPECT_EQ(printer.status(), 0x08);
    EXPECT_EQ(printer.not_ready_reason(),
              link + " is a symbolic link of another user in the shared directory " +
                  shared.string() + ", not followed");
    EXPECT_FALSE(print_job(printer, "planted\f\r"));
    EXPECT_TRUE(std::filesystem::is_symlink(link));
  }
  EXPECT_FALSE(std::filesystem::exists(chosen / "planted.pdf"));
  EXPECT_EQ(read_file(owned), before);

  // The user's own link there is followed, and stays a link.
  const std::string mine = shared / "mine.pdf";
  std::filesystem::create_symlink(owned, mine);
  PdfPrinter printer(mine, kLetter);
  ASSERT_EQ(printer.status(), 0x90) << printer.not_ready_reason();
  ASSERT_TRUE(print_job(printer, "mine\f\r"));
  EXPECT_TRUE(std::filesystem::is_symlink(mine));
  EXPECT_EQ(texts(owned), (std::vector<std::string>{"root's", "mine"}));
}

// A process of its own that holds the lock on a directory until it is killed.
class LockHolder {
 public:
  explicit LockHolder(const std::string& dir) {
    int ready[2];
    EXPECT_EQ(::pipe(ready), 0);
    pid_ = fork();
    if (pid_ == 0) {
      // It goes with the test, however the test ends.
      if (::prctl(PR_SET_PDEATHSIG, SIGKILL) != 0) _exit(1);
      const int fd = ::open(dir.c_str(), O_RDONLY | O_DIRECTORY);
      if (fd < 0 || ::flock(fd, LOCK_EX) != 0) _exit(1);
      if (::write(ready[1], "L", 1) != 1) _exit(1);
      for (;;) ::pause();
    }
    ::close(ready[1]);
    char c = 0;
    EXPECT_EQ(::read(ready[0], &c, 1), 1);
    ::close(ready[0]);
  }
  ~LockHolder() { release(); }
  LockHolder(const LockHolder&) = delete;
  LockHolder& operator=(const LockHolder&) = delete;
  pid_t pid() const { return pid_; }
  void release() {
    if (pid_ <= 0) return;
    ::kill(pid_, SIGKILL);
    ::waitpid(pid_, nullptr, 0);
    pid_ = -1;
  }

 private:
  pid_t pid_ = -1;
};

// The children of this process, from /proc.
std::vector<pid_t> children_of_this_process() {
  std::vector<pid_t> pids;
  std::ifstream in("/proc/self/task/" + std::to_string(::getpid()) + "/children");
  for (pid_t pid = 0; in >> pid;) pids.push_back(pid);
  return pids;
}

TEST(PdfPrinter, AnotherProcesssLockIsWaitedForAWhileThenTheJobFailsWithTheReason) {
  IRA60_REQUIRE_PDF_TOOLS();
  ira::testing::HangGuard guard(60);
  TempDir dir;
  const std::string path = dir / "locked.pdf";
  const std::string held = "another process holds the lock on " + dir.path().string();
  PdfPrinter printer(path, kLetter);
  {
    LockHolder lock(dir.path());
    EXPECT_EQ(printer.status(), 0x08);
    EXPECT_EQ(printer.not_ready_reason(), held);

    // The job's child waits for the lock; the printer answers at once meanwhile.
    printer.begin_job();
    printer.write(bytes_of("waited\f\r"));
    JobEnd state = printer.end_job_within(std::chrono::milliseconds(0));
    EXPECT_EQ(state, JobEnd::kWorking);
    while (state == JobEnd::kWorking) {
      state = printer.end_job_within(std::chrono::milliseconds(50));
      if (state == JobEnd::kWorking && printer.not_ready_reason() == held) break;
    }
    EXPECT_EQ(state, JobEnd::kWorking) << "the child said nothing while it waited";
    while (state == JobEnd::kWorking) state = printer.end_job_within(std::chrono::milliseconds(50));
    EXPECT_EQ(state, JobEnd::kFailed);
    EXPECT_EQ(printer.not_ready_reason(), held);
    EXPECT_EQ(printer.last_error(), EWOULDBLOCK);
    EXPECT_EQ(entries(dir.path()), std::vector<std::string>{});

    // A drawing child killed by a signal is a failure, never a job printed.
    EXPECT_EQ(printer.end_job_within(std::chrono::milliseconds(0)), JobEnd::kWorking);
    const std::vector<pid_t> children = children_of_this_process();
    ASSERT_EQ(children.size(), 2u);  // the lock's holder and the drawing child
    ::kill(children[0] == lock.pid() ? children[1] : children[0], SIGKILL);
    EXPECT_FALSE(printer.end_job());
    EXPECT_EQ(printer.not_ready_reason(),
              "adding the report to " + path + " was ended by signal 9 (Killed)");
  }
  // Once the lock is let go the retry prints the job.
  EXPECT_TRUE(printer.end_job()) << printer.not_ready_reason();
  EXPECT_EQ(texts(path), std::vector<std::string>{"waited"});
}

TEST(PdfPrinter, ADocumentFarLargerThanThePrinterWritesIsRefusedWithoutBeingRead) {
  TempDir dir;
  const std::string path = dir / "huge.pdf";
  {
    std::ofstream out(path);
    out << "%PDF-1.5\n";
  }
  std::filesystem::resize_file(path, std::uintmax_t{65} << 20);  // sparse
  PdfPrinter printer(path, kLetter);
  EXPECT_EQ(printer.status(), 0x08);
  EXPECT_EQ(printer.not_ready_reason(),
            path + " is larger than 64 MB, more than a document of this printer ever is");
  EXPECT_FALSE(print_job(printer, "more\f\r"));
  EXPECT_EQ(printer.last_error(), E2BIG);
  EXPECT_EQ(std::filesystem::file_size(path), std::uintmax_t{65} << 20);
}

// How a child whose memory ran out ends, in words, and its error: a sanitizer
// build's allocator ends it itself, with its own report, before the printer can.
#ifdef __SANITIZE_ADDRESS__
constexpr const char* kMemoryRanOut = "failed";
constexpr int kMemoryRanOutError = 1;
#else
constexpr const char* kMemoryRanOut = "needed more than the 1024 MB of memory it may take";
constexpr int kMemoryRanOutError = ENOMEM;
#endif

struct PlantedCase {
  const char* name;
  int streams;            // cross-reference streams in the document
  std::size_t megabytes;  // what each inflates to
  const char* reading;    // how the reading child ended, after "reading PATH"
  bool print_too;         // the job's child is tried as well (it meets the same limit)
};

void PrintTo(const PlantedCase& c, std::ostream* os) {
  *os << c.name;
}

class PdfPlanted : public ::testing::TestWithParam<PlantedCase> {};

// A few kilobytes that inflate past the reading child's memory, or take longer
// to read than its time: the child reaches its limit, and the document is not ready
// with that reason, never "ready" and never called damaged.
TEST_P(PdfPlanted, DocumentIsNotReadyWithTheLimitTheReadingChildReached) {
  const PlantedCase& c = GetParam();
  TempDir dir;
  const std::string path = dir / "planted.pdf";
  const std::string bomb = testing::xref_stream_bomb(c.streams, c.megabytes);
  ASSERT_LT(bomb.size(), 200'000u);
  ira::testing::write_file(path, bomb);
  PdfPrinter printer(path, kLetter);
  EXPECT_EQ(printer.status(), 0x08);
  EXPECT_EQ(printer.not_ready_reason(), "reading " + path + " " + c.reading);
  EXPECT_EQ(children_of_this_process(), std::vector<pid_t>{}) << "a reading child was left";
  // The readiness box checks again at once: the unchanged document is not read again.
  std::atomic<bool> checking{true};
  std::atomic<bool> child_seen{false};
  std::thread watch([&] {
    while (checking) {
      if (!children_of_this_process().empty()) child_seen = true;
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
  });
  EXPECT_EQ(printer.status(), 0x08);
  checking = false;
  watch.join();
  EXPECT_FALSE(child_seen) << "the unchanged document was read again";
  EXPECT_EQ(printer.not_ready_reason(), "reading " + path + " " + c.reading);
  if (c.print_too) {
    EXPECT_FALSE(print_job(printer, "more\f\r"));
    EXPECT_EQ(printer.not_ready_reason(), "adding the report to " + path + " " + c.reading);
    EXPECT_EQ(printer.last_error(), kMemoryRanOutError);
  }
  EXPECT_TRUE(read_file(path) == bomb) << "the planted document was changed";
}

INSTANTIATE_TEST_SUITE_P(
    Limits, PdfPlanted,
    ::testing::Values(PlantedCase{"InflatesPastTheMemoryLimit", 1, 1536, kMemoryRanOut, true},
                      PlantedCase{"TakesLongerThanTheTimeLimit", 100, 128, "took longer than 5 s",
                                  false}),
    [](const ::testing::TestParamInfo<PlantedCase>& info) { return std::string(info.param.name); });

// An object stream that would inflate past any limit is never read: the pages
// need only the page tree, so the document takes them and keeps its bytes.
TEST(PdfPrinter, AnObjectStreamNoPageNeedsIsNeverInflated) {
  IRA60_REQUIRE_PDF_TOOLS();
  TempDir dir;
  const std::string path = dir / "objects.pdf";
  const std::string planted = testing::object_stream_bomb(1, 1536);
  ira::testing::write_file(path, planted);
  PdfPrinter printer(path, kLetter);
  EXPECT_EQ(printer.status(), 0x90) << printer.not_ready_reason();
  ASSERT_TRUE(print_job(printer, "added\f\r"));
  const std::string after = read_file(path);
  EXPECT_TRUE(after.starts_with(planted)) << "the old bytes were changed";
  const std::vector<std::string> lines = pdf_lines(path);
  EXPECT_NE(std::find(lines.begin(), lines.end(), "added"), lines.end());
}

// The job's child checks again, under the lock, that the document is the one the
// reading found: one replaced while it waited for the lock is read again.
TEST(PdfPrinter, ADocumentReplacedWhileTheJobWaitedForTheLockIsReadAgain) {
  IRA60_REQUIRE_PDF_TOOLS();
  ira::testing::HangGuard guard(60);
  TempDir dir;
  const std::string path = dir / "raced.pdf";
  const std::string other = dir / "other.pdf";
  {
    PdfPrinter first(path, kLetter);
    ASSERT_TRUE(print_job(first, "first\f\r"));
  }
  std::filesystem::copy_file(path, other);
  {
    PdfPrinter elsewhere(other, kLetter);
    ASSERT_TRUE(print_job(elsewhere, "other\f\r"));
  }
  PdfPrinter late(path, kLetter);
  ASSERT_EQ(late.status(), 0x90) << late.not_ready_reason();
  const std::string held = "another process holds the lock on " + dir.path().string();
  {
    LockHolder lock(dir.path());
    late.begin_job();
    late.write(bytes_of("late\f\r"));
    JobEnd state = JobEnd::kWorking;
    while (state == JobEnd::kWorking && late.not_ready_reason() != held)
      state = late.end_job_within(std::chrono::milliseconds(20));
    ASSERT_EQ(state, JobEnd::kWorking) << "the child did not wait for the lock";
    std::filesystem::rename(other, path);
  }
  EXPECT_TRUE(late.end_job()) << late.not_ready_reason();
  EXPECT_EQ(line_words(path), (std::vector<std::string>{"first", "other", "late"}));
}

// The document at `path` with the first stream's /Length 7 bytes too long, which
// qpdf reads past with a warning only.
std::string with_a_wrong_length(const std::string& path) {
  std::string bytes = read_file(path);
  const std::size_t at = bytes.find("/Length ");
  if (at == std::string::npos) return bytes;
  const std::size_t digits = at + 8;
  const std::size_t end = bytes.find_first_not_of("0123456789", digits);
  bytes.replace(digits, end - digits, std::to_string(std::stoi(bytes.substr(digits)) + 7));
  return bytes;
}

TEST(PdfPrinter, AStreamWithAWrongLengthIsNotADocumentToAddPagesTo) {
  IRA60_REQUIRE_PDF_TOOLS();
  TempDir dir;
  const std::string path = dir / "length.pdf";
  {
    PdfPrinter printer(path, kLetter);
    ASSERT_TRUE(print_job(printer, "one\f\r"));
  }
  const std::string bytes = with_a_wrong_length(path);
  ira::testing::write_file(path, bytes);
  const auto check = run_command("qpdf --check " + quote(path) + " 2>&1");
  ASSERT_NE(check.output.find("WARNING"), std::string::npos) << check.output;
  PdfPrinter printer(path, kLetter);
  EXPECT_EQ(printer.status(), 0x08);
  EXPECT_EQ(printer.not_ready_reason(),
            path + " holds something other than a PDF document this printer can add pages to");
  EXPECT_FALSE(print_job(printer, "two\f\r"));
  EXPECT_EQ(read_file(path), bytes);
}

// A reading that found the document good spares the job a second check only
// while the file is the one read: changed since, it is checked again.
TEST(PdfPrinter, ADocumentChangedSinceItWasFoundGoodIsCheckedAgain) {
  IRA60_REQUIRE_PDF_TOOLS();
  TempDir dir;
  const std::string path = dir / "changed.pdf";
  {
    PdfPrinter printer(path, kLetter);
    ASSERT_TRUE(print_job(printer, "one\f\r"));
  }
  struct Case {
    const char* who;
    bool own;  // the printer that wrote the document, or one that read it
  };
  for (const Case c :
       {Case{"the printer that wrote it", true}, Case{"a printer that read it", false}}) {
    const std::string good = read_file(path);
    PdfPrinter printer(path, kLetter);
    if (c.own) {
      ASSERT_TRUE(print_job(printer, "two\f\r")) << c.who;
    }
    ASSERT_EQ(printer.status(), 0x90) << c.who;
    const std::string damaged = with_a_wrong_length(path);
    ira::testing::write_file(path, damaged);
    EXPECT_FALSE(print_job(printer, "three\f\r")) << c.who;
    EXPECT_EQ(read_file(path), damaged) << c.who;
    ira::testing::write_file(path, good);
  }
}

TEST(PdfPrinter, ReadyWhenThePathsDirectoryExistsAndMayBeWritten) {
  TempDir dir;
  std::filesystem::create_directory(dir.path() / "sub");
  struct Case {
    std::string path;
    std::uint8_t status;
  };
  // These cases ask for the status and print nothing, so the test needs none of the PDF tools.
  const std::vector<Case> cases = {
      {dir / "report.pdf", 0x90},
      {dir / "sub/report.pdf", 0x90},
      {dir / "missing/report.pdf", 0x08},
      {dir / "sub", 0x08},  // a directory is never replaced by a document
      {dir / "sub/", 0x08},
  };
  for (const Case& c : cases) {
    PdfPrinter printer(c.path, kLetter);
    EXPECT_EQ(printer.status(), c.status) << c.path;
  }
  // A directory the user may not write, for a user other than root.
  const std::filesystem::path locked = dir.path() / "locked";
  std::filesystem::create_directory(locked);
  // Others need search permission on the outer directory: the user switched to below must get as
  // far as `locked`, so that its missing write bit is what decides.
  std::filesystem::permissions(dir.path(), std::filesystem::perms(0755));
  std::filesystem::permissions(locked, std::filesystem::perms(0555));
  PdfPrinter printer((locked / "report.pdf").string(), kLetter);
  // Root passes over the permission bits, so the direct check means something for an ordinary user
  // alone. Root goes on to test it from a child.
  if (::geteuid() != 0) {
    EXPECT_EQ(printer.status(), 0x08);
    return;
  }
  EXPECT_EQ(printer.status(), 0x90);  // root may write it
  // Giving up root cannot be undone in this process, so a child does it.
  const pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    // The group goes first, because after setuid the process no longer has the right to change it.
    // The exit codes tell the failures apart: 1 for the switch of user, 2 for the directory, 3 for
    // a printer that was ready.
    if (setgid(65534) != 0 || setuid(65534) != 0) _exit(1);
    // The path named, and the default document in a current directory of that kind.
    PdfPrinter in_cwd("ira60-report.pdf", kLetter);
    // Both printers exist before this step, and `printer` even before the change of user. Their
    // status must therefore be worked out at the call, for the current user and directory.
    if (chdir(locked.c_str()) != 0) _exit(2);
    _exit(printer.status() == 0x08 && in_cwd.status() == 0x08 ? 0 : 3);
  }
  int wstatus = 0;
  ASSERT_EQ(waitpid(child, &wstatus, 0), child);
  ASSERT_TRUE(WIFEXITED(wstatus));
  EXPECT_EQ(WEXITSTATUS(wstatus), 0) << "ready for a user who may not write there";
}

TEST(PdfPaper, TheSystemsPaperSizeGivesTheSheetItsLinesAndItsPitch) {
  TempDir dir;
  const std::string conf = dir / "papersize";
  struct Case {
    const char* papersize;  // nullptr: unset
    const char* conf_file;  // nullptr: no PAPERCONF
    double width, height;
    int lines;
    double per_inch;      // characters to the inch
    const char* problem;  // part of why the form cannot be printed; "" when it can
  };
  const std::vector<Case> cases = {
      {"letter", nullptr, 612, 792, 60, 80 / 7.5, ""},
      {"a4", nullptr, 595, 842, 64, 11.0, ""},
      {"A4", nullptr, 595, 842, 64, 11.0, ""},
      {nullptr, "letter\n", 612, 792, 60, 80 / 7.5, ""},
      {nullptr, "a4\n", 595, 842, 64, 11.0, ""},
      {"legal", "a4\n", 612, 1008, 78, 80 / 7.5, ""},  // the variable comes first
      {"a5", nullptr, 420, 595, 43, 16.6, ""},
      {"a3", nullptr, 842, 1191, 93, 10, ""},  // 80 columns at 10 to the inch fit
      {"a6", nullptr, 298, 420, 29, 0, "narrower than A5"},
      {"b6", nullptr, 354, 499, 0, 0, "narrower than A5"},
      {"statement", nullptr, 396, 612, 0, 0, "narrower than A5"},
      {"garbage", nullptr, 0, 0, 0, 0,
       "the paper \"garbage\" (PAPERSIZE) is not one libpaper knows"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.papersize ? c.papersize : "-") + " / " +
                 (c.conf_file ? c.conf_file : "-"));
    if (c.papersize)
      setenv("PAPERSIZE", c.papersize, 1);
    else
      unsetenv("PAPERSIZE");
    if (c.conf_file) {
      ira::testing::write_file(conf, c.conf_file);
      setenv("PAPERCONF", conf.c_str(), 1);
    } else {
      unsetenv("PAPERCONF");
    }
    const Paper paper = system_paper();
    unsetenv("PAPERSIZE");
    unsetenv("PAPERCONF");
    EXPECT_NEAR(paper.width, c.width, 0.5);
    EXPECT_NEAR(paper.height, c.height, 0.5);
    const std::string problem = paper_problem(paper);
    if (*c.problem != '\0') {
      EXPECT_NE(problem.find(c.problem), std::string::npos) << problem;
      PdfPrinter printer("report.pdf", paper);
      EXPECT_EQ(printer.status(), 0x08);
      EXPECT_EQ(printer.not_ready_reason(), problem);
      continue;
    }
    EXPECT_EQ(problem, "");
    EXPECT_EQ(form_geometry(paper).lines_per_page, c.lines);
    EXPECT_EQ(form_geometry(paper).columns, 80);
    EXPECT_NEAR(72 / column_pitch(paper), c.per_inch, 0.05);
    // The 80 columns end 1/2 inch or more inside the right edge.
    EXPECT_LE(36 + 80 * column_pitch(paper), paper.width - 36 + 1e-6);
  }
}

TEST(PdfPaper, WithoutTheVariableTheSystemsPapersizeFileDecides) {
  std::ifstream in("/etc/papersize");
  std::string name;
  // Takes the first word of the first line that is neither empty nor a comment. If the file cannot
  // be opened, the loop does not run and the empty name skips the test.
  for (std::string line; std::getline(in, line);) {
    if (line.empty() || line.front() == '#') continue;
    name = line.substr(0, line.find_first_of(" \t"));
    break;
  }
  if (name.empty()) GTEST_SKIP() << "no /etc/papersize on this system";
  unsetenv("PAPERSIZE");
  unsetenv("PAPERCONF");
  std::transform(name.begin(), name.end(), name.begin(),
                 [](unsigned char c) { return std::tolower(c); });
  std::string found = system_paper().name;
  std::transform(found.begin(), found.end(), found.begin(),
                 [](unsigned char c) { return std::tolower(c); });
  EXPECT_EQ(found, name);
}

TEST(PdfPrinterFactory, PdfValuesNameADocumentAndEverythingElseIsNot) {
  struct Case {
    std::string value;
    std::optional<std::string> path;
  };
  // The value must be "pdf" itself or begin with "pdf:", so "pdfs" and "report.pdf" name no
  // document. An empty path after the colon gives the default name.
  const std::vector<Case> cases = {
      {"pdf", "ira60-report.pdf"},      {"pdf:", "ira60-report.pdf"},
      {"pdf:/tmp/r.pdf", "/tmp/r.pdf"}, {"pdf:out/r.pdf", "out/r.pdf"},
      {"pdfs", std::nullopt},           {"report.pdf", std::nullopt},
      {"./pdf", std::nullopt},          {"cups:pdf", std::nullopt},
  };
  for (const Case& c : cases) EXPECT_EQ(printers::pdf_target(c.value), c.path) << c.value;
}

TEST(PdfPrinterFactory, APdfValueLoadsTheModuleAndWritesADocument) {
  IRA60_REQUIRE_PDF_TOOLS();
  TempDir dir;
  const auto cwd = std::filesystem::current_path();
  // The default document has a relative name, so the current directory decides where it lands. It
  // is changed back before the ASSERT, which could otherwise leave later tests in a directory that
  // is gone.
  std::filesystem::current_path(dir.path());
  setenv("PAPERSIZE", "a4", 1);
  const auto printer = printers::make_printer("pdf");
  EXPECT_EQ(printer->status(), 0x90);
  const bool ended = print_job(*printer, "from the module\f\r");
  unsetenv("PAPERSIZE");
  std::filesystem::current_path(cwd);
  ASSERT_TRUE(ended);
  const std::string path = dir / "ira60-report.pdf";
  // The page size shows that the paper from PAPERSIZE reached the printer made by the factory.
  EXPECT_EQ(pdf_info(path, "Page size"), "595.276 x 841.89 pts (A4)");
  EXPECT_EQ(pdf_lines(path), (std::vector<std::string>{"from the module", "\f"}));
}

}  // namespace
}  // namespace ira::platform::printers::pdf
