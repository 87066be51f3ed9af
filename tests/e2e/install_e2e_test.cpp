// The program as `cmake --install` lays it out in a prefix of its own: its files,
// no path of the build tree inside, the manual page, and printing through a
// private spooler with the installed module.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <filesystem>
#include <memory>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "e2e_support.h"
#include "run_program.h"
#include "tmux_session.h"
#ifdef IRA60_HAVE_CUPS
#include "cups_server.h"
#endif

namespace ira::e2e {
namespace {

using testing::read_file;

// One installation into a temporary prefix for all the tests here.
class InstalledE2E : public ::testing::Test {
 protected:
  // GoogleTest calls this once before the first test of a suite. The derived fixture below
  // inherits it, so its suite installs again into a new prefix after the teardown has deleted the
  // earlier one.
  static void SetUpTestSuite() {
    prefix_ = new TempDir;
    // Stripped, as a package is: a debug build's symbols name its sources.
    const std::string command = quote(IRA60_CMAKE) + " --install " + quote(IRA60_BUILD_DIR) +
                                " --prefix " + quote(prefix_->path().string()) +
                                " --strip 2>&1; echo status=$?";
    // The shell appends the installer's exit status to its messages, so one string carries both:
    // SetUp checks its last line and the tests print the rest when they fail.
    install_output_ = new std::string(run(command));
  }
  static void TearDownTestSuite() {
    delete prefix_;
    delete install_output_;
  }
  // A fatal failure in SetUp keeps the test body from running, so a failed installation shows the
  // installer's own messages and not a string of missing files. The match takes in "status=" and
  // the line feed, so a status of 10 does not pass for 0.
  void SetUp() override {
    ASSERT_TRUE(install_output_->ends_with("status=0\n")) << *install_output_;
  }

  // The directory macros are joined on below the prefix: a bin directory of "bin" gives
  // <prefix>/bin/ira60. These helpers need the prefix that SetUpTestSuite made, so they work only
  // while the suite runs.
  static std::string installed(const std::string& relative) { return *prefix_ / relative; }
  static std::string program() { return installed(std::string(IRA60_BINDIR) + "/ira60"); }
  static std::string module() {
    return installed(std::string(IRA60_MODULE_DIR) + "/libira60_spooler.so");
  }

  // Static because GoogleTest makes a new fixture object for each test, while the installation is
  // shared by the suite.
  static TempDir* prefix_;
  static std::string* install_output_;
};

TempDir* InstalledE2E::prefix_ = nullptr;
std::string* InstalledE2E::install_output_ = nullptr;

// The trees whose paths an installed file must not hold. A sanitizer build keeps
// the names of its sources for its reports, so there only the build tree counts.
std::vector<std::string> trees() {
#ifdef IRA60_SANITIZER_BUILD
  return {IRA60_BUILD_DIR};
#else
  return {IRA60_BUILD_DIR, IRA60_SOURCE_DIR};
#endif
}

TEST_F(InstalledE2E, ProgramManualPageAndReadmeAreInstalled) {
  for (const std::string& file :
       {program(), installed(std::string(IRA60_MANDIR) + "/man1/ira60.1.gz"),
        installed(std::string(IRA60_DOCDIR) + "/README.md")}) {
    EXPECT_TRUE(std::filesystem::is_regular_file(file)) << file << "\n" << *install_output_;
  }
  // The comparison is exact, so an extra line on standard output or a missing line feed fails it
  // too.
  const ProgramResult version = run_program(program(), {"--version"});
  EXPECT_EQ(version.out, std::string("ira60 ") + IRA60_VERSION + "\n");
}

TEST_F(InstalledE2E, InstalledProgramHoldsNoPathOfTheBuildOrSourceTree) {
  // With -a the whole file is scanned, not just its loaded data sections.
  const std::string strings = run("strings -a " + quote(program()));
  // Without this check, a strings tool that is missing or fails would give no text, and each
  // search below would pass without having looked at anything.
  ASSERT_FALSE(strings.empty());
  for (const std::string& tree : trees()) {
    EXPECT_FALSE(contains(strings, tree)) << "the program holds " << tree;
  }
}

TEST_F(InstalledE2E, ManualPagePassesGroffsWarnings) {
  const std::string page = installed(std::string(IRA60_MANDIR) + "/man1/ira60.1.gz");
  // -ww turns on groff's warnings and -z drops the formatted page, so what is left is the
  // warnings, brought in by 2>&1, and the status of groff as the last command of the pipe. A page
  // without warnings therefore gives the status line alone.
  const std::string out =
      run("gzip -dc " + quote(page) + " | groff -man -ww -z 2>&1; echo status=$?");
  EXPECT_EQ(out, "status=0\n");
  // The page's source, not its rendered text, since the sections are looked for by their .SH
  // lines, quotes included.
  const std::string text = run("gzip -dc " + quote(page));
  for (const char* section :
       {".SH SYNOPSIS", ".SH DESCRIPTION", ".SH OPTIONS", ".SH KEYS", ".SH ENVIRONMENT",
        ".SH FILES", ".SH \"EXIT STATUS\"", ".SH EXAMPLES"})
    EXPECT_TRUE(contains(text, section)) << section;
}

TEST_F(InstalledE2E, ChartModuleIsInstalledAndDrawsForTheInstalledProgram) {
  const std::string chart_module = installed(std::string(IRA60_MODULE_DIR) + "/libira60_chart.so");
  ASSERT_TRUE(std::filesystem::is_regular_file(chart_module)) << *install_output_;
  // nm sorts by name, so the expected list is alphabetical. An added export fails this check until
  // it is put in its sorted place here.
  EXPECT_EQ(run("nm -D --defined-only --format=just-symbols " + quote(chart_module)),
            "ira60_chart_layout\nira60_draw_chart\nira60_interface_version\n");
  TempDir dir;
  const ProgramResult r =
      run_program(program(), {"--rate", "8.0", "--age", "30", "--chart", dir / "chart.svg"});
  EXPECT_EQ(r.status, 0) << r.err;
  // file_size throws when there is no such file, which GoogleTest reports as a failure of this
  // test.
  EXPECT_GT(std::filesystem::file_size(dir / "chart.svg"), 0u);
}

// The first cells of the rows of the README table under `heading`, backticks
// left out: the values the table lists.
std::vector<std::string> readme_table_keys(const std::string& readme, const std::string& heading) {
  std::vector<std::string> keys;
  // The line feeds on both sides make this a match of the whole line: "### Files" or "## Files and
  // more" is not taken for "## Files". A heading on the very first line of the text would not be
  // found.
  const std::size_t start = readme.find("\n" + heading + "\n");
  if (start == std::string::npos) return keys;
  // The 2 stands for the two line feeds of the search text, so reading starts on the line after
  // the heading.
  std::istringstream lines(readme.substr(start + heading.size() + 2));
  int rows = 0;
  for (std::string line; std::getline(lines, line) && !line.starts_with("## ");) {
    // Only lines starting with "| " are counted, and the first of them is the header. A separator
    // row such as |---|---| has no space after its bar and is passed over uncounted; written as "|
    // --- |" it would be taken for a key.
    if (!line.starts_with("| ") || ++rows == 1) continue;  // the header
    // The cell runs from column 2 to the first " |" after it. In "| `130` | text" that is found at
    // 7, so 5 characters are taken and 130 is left without its backticks. Spaces that pad a cell
    // to a wider column would stay in the key.
    std::string key = line.substr(2, line.find(" |", 2) - 2);
    std::erase(key, '`');
    keys.push_back(key);
  }
  return keys;
}

// The tags of the manual page section's .TP entries as the reader sees them: font
// macros, quotes and escapes left out.
std::vector<std::string> man_section_tags(const std::string& page, const std::string& section) {
  std::vector<std::string> tags;
  // The section is given as the source spells it, so a name of two words comes with its quotes.
  const std::size_t start = page.find(".SH " + section + "\n");
  if (start == std::string::npos) return tags;
  // The 5 is the length of ".SH " and the line feed around the section's name.
  std::istringstream lines(page.substr(start + section.size() + 5));
  // In man macros the line after .TP is the entry's tag and the lines after that its text, so one
  // flag is enough to pick out the tags.
  bool tag_next = false;
  for (std::string line; std::getline(lines, line) && !line.starts_with(".SH ");) {
    if (line == ".TP") {
      tag_next = true;
      continue;
    }
    if (!tag_next) continue;
    tag_next = false;
    // Drops the font macro up to the first space, as in ".B 130". On a line without a space, find
    // gives npos, and npos + 1 wraps to 0, so the whole line is kept.
    std::string tag = line.substr(line.find(' ') + 1);
    std::erase(tag, '"');
    // Only the backslash goes, which turns the escaped hyphen \- into a plain one. A font escape
    // such as \fB would leave its letters in the tag.
    std::erase(tag, '\\');
    // A tag in alternating fonts, such as .BI "128 + " N, has two spaces in a row once its quotes
    // are gone; made one, it reads "128 + N" as in the README.
    tag = std::regex_replace(tag, std::regex(" +"), " ");
    tags.push_back(tag);
  }
  return tags;
}

// Directories and order are dropped so that two lists can be compared by name alone. A name listed
// twice stays twice and still makes them differ.
std::vector<std::string> file_names(std::vector<std::string> paths) {
  for (std::string& p : paths) p = std::filesystem::path(p).filename().string();
  std::sort(paths.begin(), paths.end());
  return paths;
}

TEST_F(InstalledE2E, ManualPageListsTheReadmesExitStatusesAndFiles) {
  const std::string page =
      run("gzip -dc " + quote(installed(std::string(IRA60_MANDIR) + "/man1/ira60.1.gz")));
  const std::string readme = read_file(installed(std::string(IRA60_DOCDIR) + "/README.md"));
  const std::vector<std::string> statuses = readme_table_keys(readme, "## Exit status");
  EXPECT_EQ(statuses, (std::vector<std::string>{"0", "1", "2", "130", "128 + N"}));
  // The statuses are compared in order, so the page has to list them in the order of the README's
  // table. The files below are sorted first and may come in any order.
  EXPECT_EQ(man_section_tags(page, "\"EXIT STATUS\""), statuses);
  const std::vector<std::string> files = file_names(readme_table_keys(readme, "## Files"));
  EXPECT_EQ(files, file_names({"COLORS.MEM", "ira60-report.pdf", "DejaVuSansMono.ttf",
                               "libira60_spooler.so", "libira60_pdf.so", "libira60_pdf_draw.so",
                               "libira60_pdf_read.so", "libira60_chart.so"}));
  EXPECT_EQ(file_names(man_section_tags(page, "FILES")), files);
}

TEST_F(InstalledE2E, InstalledReadmeNamesTheInstalledCommand) {
  const std::string readme = read_file(installed(std::string(IRA60_DOCDIR) + "/README.md"));
  EXPECT_FALSE(contains(readme, "src/main/ira60")) << "a build-tree path of the program";
  // The line feed and four spaces in front tie the match to a whole line of a Markdown code block.
  EXPECT_TRUE(contains(readme, "\n    $ ira60 --rate 8.0 --age 30 --table csv\n"));
  EXPECT_TRUE(contains(readme, "\n    IRA60_PRINTER=$HOME/report.txt ira60\n"));
}

// The paragraphs of a Markdown text: the pieces between blank lines.
std::vector<std::string> paragraphs(const std::string& text) {
  std::vector<std::string> pieces;
  for (std::size_t at = 0; at < text.size();) {
    // When no blank line follows, find gives npos and min makes it the end of the text. The last
    // piece then keeps the text's closing line feed, and the step of 2 takes the loop past the
    // end.
    const std::size_t end = std::min(text.find("\n\n", at), text.size());
    // Four line feeds in a row put two breaks next to each other; the empty piece between them is
    // left out.
    if (end > at) pieces.push_back(text.substr(at, end - at));
    at = end + 2;
  }
  return pieces;
}

// The installed README is for the program's users: the README's sections about
// using it, word for word, without building, packaging, benchmarks or pictures.
TEST_F(InstalledE2E, InstalledReadmeIsTheUsersPartOfTheReadme) {
  const std::string readme = read_file(installed(std::string(IRA60_DOCDIR) + "/README.md"));
  const std::string source = read_file(std::string(IRA60_SOURCE_DIR) + "/README.md");
  std::vector<std::string> headings;
  for (const std::string& p : paragraphs(readme)) {
    // The whole paragraph is kept as the heading, so a heading must have a blank line after it, or
    // its text would be compared with it below.
    if (p.starts_with("## ")) headings.push_back(p);
    EXPECT_TRUE(contains(source, p)) << "not in the README:\n" << p;
  }
  EXPECT_EQ(headings,
            (std::vector<std::string>{"## Command line", "## Packages", "## The screen",
                                      "## Keys in an entry field", "## The terminal", "## Printing",
                                      "## Colours: COLORS.MEM", "## When things go wrong",
                                      "## Exit status", "## Files", "## Licence"}));
  for (const char* developers : {"cmake", "apt-get", "build/", "`doc/", "![", "](doc/", "_bench"})
    EXPECT_FALSE(contains(readme, developers)) << developers;
  EXPECT_TRUE(std::filesystem::is_regular_file(installed(std::string(IRA60_DOCDIR) + "/LICENSE")));
}

#ifdef IRA60_HAVE_CUPS
using testing::ByteSink;
using testing::CupsServer;

// The expected messages below spell this name out as "Q", so they have to change with it.
constexpr const char* kQueue = "Q";

TEST_F(InstalledE2E, SpoolerModuleIsInstalledReadableNotRunnable) {
  ASSERT_TRUE(std::filesystem::is_regular_file(module())) << *install_output_;
  struct stat st {};
  ASSERT_EQ(::stat(module().c_str(), &st), 0);
  // The mask removes the file type from the mode and leaves the permission bits.
  EXPECT_EQ(st.st_mode & 0777, 0644u) << "a module is loaded, not run";
  const std::string strings = run("strings -a " + quote(module()));
  for (const std::string& tree : trees()) {
    EXPECT_FALSE(contains(strings, tree)) << "the module holds " << tree;
  }
}

TEST_F(InstalledE2E, ModuleExportsOnlyItsEntryPoints) {
  // As with the chart module, the names come sorted and the whole list has to match.
  const std::string symbols = run("nm -D --defined-only --format=just-symbols " + quote(module()));
  EXPECT_EQ(symbols, "ira60_interface_version\nira60_spooler_default\nira60_spooler_printer\n");
  // Each carries its C++ runtime inside, as the other does, or both use the
  // system's (IRA60_SYSTEM_LIBRARIES); neither shows any of it: only the C entry
  // points cross between them.
#ifdef IRA60_SYSTEM_LIBRARIES
  const bool shared_runtime = true;
#else
  const bool shared_runtime = false;
#endif
  // readelf -d lists the shared libraries a file needs. A runtime linked in statically is not
  // among them, so comparing with the flag checks both kinds of build.
  EXPECT_EQ(contains(run("readelf -d " + quote(program())), "libstdc++"), shared_runtime);
  EXPECT_EQ(contains(run("readelf -d " + quote(module())), "libstdc++"), shared_runtime);
  // C++ names are mangled to begin with _Z, so one of them here would be a C++ symbol that got
  // out.
  EXPECT_FALSE(contains(symbols, "_Z"));
}

// The PDF printer's drawing carries its C++ runtime as the other modules do (but
// where all use the system's); its reading shares the system's with qpdf. Each
// shows only its C entry points.
TEST_F(InstalledE2E, PdfModulesShowOnlyTheirEntryPointsAndOnlyTheReadingSharesTheRuntime) {
#ifndef IRA60_HAVE_PDF
  GTEST_SKIP() << "printing to PDF is not built";
#else
#ifdef IRA60_SYSTEM_LIBRARIES
  const bool shared_runtime = true;
#else
  const bool shared_runtime = false;
#endif
  struct Case {
    const char* file;
    const char* entry_points;
    bool system_runtime;
  };
  // The drawing module follows the build's choice of runtime, while the reading one is expected to
  // need the system's in either build.
  for (const Case& c :
       {Case{"libira60_pdf_draw.so",
             "ira60_interface_version\nira60_pdf_font_in_use\nira60_pdf_print_job\n",
             shared_runtime},
        Case{"libira60_pdf_read.so", "ira60_interface_version\nira60_pdf_document_problem\n",
             true}}) {
    const std::string path = installed(std::string(IRA60_MODULE_DIR) + "/" + c.file);
    EXPECT_EQ(run("nm -D --defined-only --format=just-symbols " + quote(path)), c.entry_points)
        << c.file;
    EXPECT_EQ(contains(run("readelf -d " + quote(path)), "libstdc++"), c.system_runtime) << c.file;
  }
#endif
}

// The installed program against a private spooler whose queue prints to a listener.
class InstalledSpoolerE2E : public InstalledE2E {
 protected:
  void SetUp() override {
    // This override takes the place of the base class's SetUp, so the check of the installation
    // has to be called by name.
    InstalledE2E::SetUp();
    if (const std::string why = testing::cups_unavailable_reason(); !why.empty()) {
      // In CI a missing spooler is a failure, so that these tests cannot drop out unnoticed;
      // elsewhere they are skipped.
      if (in_ci()) FAIL() << why;
      GTEST_SKIP() << why;
    }
    server_ = std::make_unique<CupsServer>();
    std::string error;
    ASSERT_TRUE(server_->start(&error)) << error;
    // The server has to run before a queue can be added to it. The listener is a member of the
    // fixture, so its port is known by the time SetUp runs.
    const auto added = server_->add_raw_queue(kQueue, sink_.port());
    ASSERT_EQ(added.exit_code, 0) << added.output << server_->log();
  }

  // CUPS_SERVER leads the CUPS library to the private socket, and HOME keeps the tester's own
  // ~/.cups settings out of the results.
  std::map<std::string, std::string> env() const {
    return {{"CUPS_SERVER", server_->socket_path()}, {"HOME", server_->directory()}};
  }

  void admin(const std::string& program) const {
    const auto done = server_->client(program, {kQueue});
    ASSERT_EQ(done.exit_code, 0) << program << ": " << done.output;
  }

  // The status line that --check-printer gives for the queue, and its exit status.
  std::string check(const std::string& printer, int* status) const {
    const ProgramResult r =
        run_program(program(), {"--check-printer", "--printer", printer}, env());
    *status = r.status;
    // "Status: " is 8 characters long. For "Status: ready (status 90h)" at 0 the line feed is at
    // 26, so 18 characters are returned. Without a status line the whole output is returned, and
    // the failed comparison then shows it.
    const std::size_t at = r.out.find("Status: ");
    return at == std::string::npos ? r.out : r.out.substr(at + 8, r.out.find('\n', at) - at - 8);
  }

  // Members are destroyed in reverse order, so the listener goes before the server that prints to
  // it.
  std::unique_ptr<CupsServer> server_;
  ByteSink sink_;
};

TEST_F(InstalledSpoolerE2E, PrintsTheReportThroughTheInstalledModule) {
  TmuxSession::Options options;
  options.command = quote(program());
  options.env = env();
  options.env["IRA60_PRINTER"] = std::string("cups-raw:") + kQueue;
  TmuxSession s(options);
  ASSERT_TRUE(enter_worked_example(s));
  s.type("p");
  ASSERT_TRUE(s.wait_for_text("Enter [E] to EXIT or [N] for NEW Value"));
  EXPECT_TRUE(blank(s.row(0))) << "a printer failure: " << s.row(0);
  // The spooler delivers the job on its own time, so the final choice can be on the screen before
  // the bytes arrive.
  const std::vector<std::string> received = sink_.wait_for(1);
  ASSERT_EQ(received.size(), 1u) << server_->log();

  // The same rate and age as the worked example, so --report gives the bytes that the queue should
  // have received.
  const ProgramResult report = run_program(program(), {"--rate", "8.0", "--age", "30", "--report"});
  // Compared inside EXPECT_TRUE so that a failure prints the two sizes and not both reports with
  // their control characters.
  EXPECT_TRUE(received[0] == report.out)
      << "received " << received[0].size() << " bytes, --report wrote " << report.out.size();
  exit_from_final_choice(s);
}

// The steps build on one another, each changing the state of the one queue, so their order
// matters.
TEST_F(InstalledSpoolerE2E, CheckPrinterSaysWhyAQueueIsNotReady) {
  const std::string queue = std::string("cups-raw:") + kQueue;
  int status = -1;
  EXPECT_EQ(check(queue, &status), "ready (status 90h)");
  EXPECT_EQ(status, 0);

  admin("cupsdisable");
  EXPECT_EQ(check(queue, &status), "not ready: the queue \"Q\" is disabled (stopped) (status 80h)");
  EXPECT_EQ(status, 1);
  // Enabled again before it starts rejecting, so that the queue has one reason at a time for not
  // being ready.
  admin("cupsenable");
  admin("cupsreject");
  EXPECT_EQ(check(queue, &status), "not ready: the queue \"Q\" is rejecting jobs (status 18h)");
  EXPECT_EQ(status, 1);

  EXPECT_EQ(check("cups:Nowhere", &status), "not ready: the spooler (" + server_->socket_path() +
                                                ") has no queue \"Nowhere\" (status 08h)");
  EXPECT_EQ(status, 1);

  // Stopped last, since the checks above need a spooler that answers.
  server_->stop();
  EXPECT_EQ(check(queue, &status),
            "not ready: the spooler (" + server_->socket_path() + ") does not answer (status 09h)");
  EXPECT_EQ(status, 1);
}

TEST_F(InstalledSpoolerE2E, CheckPrinterWithoutANameSaysWhatTheDefaultIs) {
  // Both runs below share this environment, so only the spooler's default destination changes
  // between them.
  std::map<std::string, std::string> unnamed = env();
  unnamed["IRA60_PRINTER"] = "";
  const std::string chosen =
      "Chosen by: the default (neither --printer nor IRA60_PRINTER names a printer): ";
  const ProgramResult without = run_program(program(), {"--check-printer"}, unnamed);
  // Cut off before the status, which depends on whether the machine running the test has a printer
  // at /dev/lp0.
  EXPECT_EQ(without.out.substr(0, without.out.find("Status:")),
            "Printer: /dev/lp0\n" + chosen + "/dev/lp0, as the spooler (" + server_->socket_path() +
                ") answers but has no default destination\n");

  const auto made_default = server_->client("lpadmin", {"-d", kQueue});
  ASSERT_EQ(made_default.exit_code, 0) << made_default.output;
  const ProgramResult with = run_program(program(), {"--check-printer"}, unnamed);
  // Here the whole output is compared, status included, because the test controls the queue that
  // answers.
  EXPECT_EQ(with.out, "Printer: the spooler's default destination \"Q\", as plain text\n" + chosen +
                          "the spooler has a default destination\nStatus: ready (status 90h)\n");
  EXPECT_EQ(with.status, 0);
}

#endif  // IRA60_HAVE_CUPS

}  // namespace
}  // namespace ira::e2e
