// Which printer a value of IRA60_PRINTER gives.
#include "platform/printers/printer_factory.h"

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <gtest/gtest.h>

#include "platform/printers/file/path_printer.h"
#include "temp_dir.h"

#ifdef IRA60_HAVE_CUPS
#include <cups/cups.h>

#include <sstream>

#include "cups_jobs.h"
#include "cups_server.h"
#endif

namespace ira::platform::printers {
namespace {

using testing::read_file;
using testing::TempDir;

TEST(PrinterFactory, SpoolerValuesNameAQueueAndEverythingElseIsAPath) {
  struct Case {
    std::string value;
    std::optional<SpoolerTarget> target;
  };
  const std::vector<Case> cases = {
      {"cups", SpoolerTarget{"", false}},
      {"cups:", SpoolerTarget{"", false}},
      {"cups:Office_Laser", SpoolerTarget{"Office_Laser", false}},
      {"cups-raw", SpoolerTarget{"", true}},
      {"cups-raw:Lp", SpoolerTarget{"Lp", true}},
      {"CUPS", SpoolerTarget{"", false}},
      {"Cups:Office_Laser", SpoolerTarget{"Office_Laser", false}},
      {"CUPS-RAW:Q", SpoolerTarget{"Q", true}},
      {"cupsfile", std::nullopt},
      {"cups-rawfile", std::nullopt},
      {"./cups", std::nullopt},
      {"/dev/lp0", std::nullopt},
      {"report.txt", std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.value);
    const std::optional<SpoolerTarget> target = spooler_target(c.value);
    ASSERT_EQ(target.has_value(), c.target.has_value());
    if (!target) continue;
    EXPECT_EQ(target->queue, c.target->queue);
    EXPECT_EQ(target->raw, c.target->raw);
  }
}

// How a value that is no keyword is taken: a keyword with one typo is refused with
// the keyword meant; anything else is a file (in the current directory when it
// has no "/"), which the check of readiness does not create.
struct NameCase {
  const char* name;
  std::string value;
  std::string target;  // what choose_printer() says it prints to
  std::string reason;  // why it is not ready; empty for a file that is ready
};

void PrintTo(const NameCase& c, std::ostream* os) {
  *os << c.name;
}

class PrinterNames : public ::testing::TestWithParam<NameCase> {};

TEST_P(PrinterNames, TyposAreRefusedAndOtherNamesAreFilesHere) {
  const NameCase& c = GetParam();
  TempDir dir;
  const auto cwd = std::filesystem::current_path();
  std::filesystem::current_path(dir.path());
  PrinterChoice choice = choose_printer(c.value);
  const std::uint8_t status = choice.printer->status();
  const std::string reason = choice.printer->not_ready_reason();
  const bool empty = std::filesystem::is_empty(dir.path());
  std::filesystem::current_path(cwd);
  EXPECT_EQ(choice.target, c.target);
  EXPECT_EQ(status, c.reason.empty() ? 0x90 : 0x08);
  EXPECT_EQ(reason, c.reason);
  EXPECT_TRUE(empty) << "the check created a file";
}

INSTANTIATE_TEST_SUITE_P(
    Values, PrinterNames,
    ::testing::Values(
        NameCase{"BareNameIsAFileHere", "Office",
                 "a file in the current directory, ./Office (appended)", ""},
        NameCase{"ShortNameIsAFileHere", "lp", "a file in the current directory, ./lp (appended)",
                 ""},
        NameCase{"NameWithASlashIsThePath", "./pdff", "./pdff", ""},
        NameCase{"OneLetterMore", "pdff", "pdff",
                 "\"pdff\" is no printer: did you mean pdf? (./pdff for a file of that name)"},
        NameCase{"OneLetterLessInAnyCase", "CUP", "CUP",
                 "\"CUP\" is no printer: did you mean cups? (./CUP for a file of that name)"},
        NameCase{"TwoLettersSwapped", "pfd:x.pdf", "pfd:x.pdf",
                 "\"pfd:x.pdf\" is no printer: did you mean pdf:x.pdf? (./pfd:x.pdf for a file "
                 "of that name)"},
        NameCase{"OneLetterChangedWithAQueue", "cups-rav:Q", "cups-rav:Q",
                 "\"cups-rav:Q\" is no printer: did you mean cups-raw:Q? (./cups-rav:Q for a "
                 "file of that name)"},
        NameCase{"TwoLettersAwayIsAFileHere", "cap",
                 "a file in the current directory, ./cap (appended)", ""},
        NameCase{"ASlashBeforeTheColonMakesAPath", "pd/:x.pdf", "pd/:x.pdf",
                 "the directory pd does not exist"}),
    [](const ::testing::TestParamInfo<NameCase>& info) { return std::string(info.param.name); });

TEST(PrinterFactory, EnvironmentNamesAFileThatTheReportIsAppendedTo) {
  TempDir dir;
  const std::string path = dir / "report.txt";
  ASSERT_EQ(setenv("IRA60_PRINTER", path.c_str(), 1), 0);
  const PrinterValue value = printer_value(std::nullopt);
  // The option wins over the variable; an empty variable names nothing.
  const PrinterValue option = printer_value("cups");
  ASSERT_EQ(setenv("IRA60_PRINTER", "", 1), 0);
  const PrinterValue empty = printer_value(std::nullopt);
  unsetenv("IRA60_PRINTER");
  EXPECT_EQ(value.value, path);
  EXPECT_EQ(value.source, "the IRA60_PRINTER environment variable");
  EXPECT_EQ(option.value, "cups");
  EXPECT_EQ(option.source, "the --printer option");
  EXPECT_EQ(empty.value, "");
  EXPECT_EQ(empty.source, "");
  const auto printer = make_printer(value.value);
  EXPECT_EQ(printer->status(), 0x90);
  const std::string text = "At Age 25\f\r";
  EXPECT_EQ(
      printer->write({reinterpret_cast<const std::uint8_t*>(text.data()), text.size()}).written,
      text.size());
  EXPECT_EQ(read_file(path), text);
}

TEST(PrinterFactory, MissingDeviceIsNotReadyAndNeverCreated) {
  const std::string device = "/dev/ira60-test-no-such-printer";
  // A file left by an earlier faulty run would hide the fault this looks for.
  if (std::filesystem::is_regular_file(device)) std::filesystem::remove(device);
  const auto printer = make_printer(device);
  EXPECT_EQ(printer->status(), 0x08);
  EXPECT_EQ(printer->write({reinterpret_cast<const std::uint8_t*>("x"), 1}).status,
            PrinterWrite::Status::kFailed);
  EXPECT_FALSE(std::filesystem::exists(device));
}

TEST(PrinterFactory, SpoolerValuesGiveASpoolerPrinterNotAFile) {
  TempDir dir;
  const auto cwd = std::filesystem::current_path();
  std::filesystem::current_path(dir.path());
  // No spooler answers at this socket, so none of the machine's queues is used.
  const std::string no_server = dir / "no-spooler.sock";
  ASSERT_EQ(setenv("CUPS_SERVER", no_server.c_str(), 1), 0);
  for (const char* value : {"cups-raw:Lp", "cups", "cups:Lp", "cups-raw"}) {
    SCOPED_TRACE(value);
    const auto printer = make_printer(value);
    EXPECT_EQ(dynamic_cast<const PathPrinter*>(printer.get()), nullptr);
    // The printer behind the value is chosen now: a spooler that does not answer
    // is not ready, and a job cannot be submitted to it.
    EXPECT_NE(printer->status(), 0x90);
    printer->begin_job();
    const PrinterWrite written = printer->write({reinterpret_cast<const std::uint8_t*>("x"), 1});
#ifdef IRA60_HAVE_CUPS
    // A spooler job keeps its bytes until it is submitted.
    EXPECT_EQ(written.status, PrinterWrite::Status::kOk);
#else
    EXPECT_EQ(written.status, PrinterWrite::Status::kFailed);
#endif
    EXPECT_FALSE(printer->end_job());
    EXPECT_FALSE(std::filesystem::exists(dir.path() / value));
    EXPECT_FALSE(std::filesystem::exists(dir.path() / "Lp"));
  }
  unsetenv("CUPS_SERVER");
  std::filesystem::current_path(cwd);
}

#ifdef IRA60_HAVE_CUPS
// "cups" and "cups-raw" print to the spooler's default queue, as text and as raw bytes.
TEST(PrinterFactory, BareSpoolerValuesPrintToTheDefaultQueueAsTextOrRaw) {
  if (const std::string why = testing::cups_unavailable_reason(); !why.empty()) {
    GTEST_SKIP() << why;
  }
  testing::CupsServer server;
  testing::ByteSink sink;
  std::string error;
  ASSERT_TRUE(server.start(&error)) << error;
  setenv("CUPS_SERVER", server.socket_path().c_str(), 1);
  const std::string home = std::getenv("HOME") != nullptr ? std::getenv("HOME") : "";
  setenv("HOME", server.directory().c_str(), 1);  // no lpoptions of the machine's user
  unsetenv("LPDEST");
  unsetenv("PRINTER");
  cupsSetServer(nullptr);
  const auto added = server.add_raw_queue("Q", sink.port());
  ASSERT_EQ(added.exit_code, 0) << added.output << server.log();
  ASSERT_EQ(server.client("lpadmin", {"-d", "Q"}).exit_code, 0);

  struct Case {
    const char* value;
    const char* format;
  };
  const Case cases[] = {{"cups", "text/plain"}, {"cups-raw", "application/vnd.cups-raw"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.value);
    const auto printer = make_printer(c.value);
    EXPECT_EQ(printer->status(), 0x90);
    printer->begin_job();
    const std::string text = std::string("report for ") + c.value;
    printer->write({reinterpret_cast<const std::uint8_t*>(text.data()), text.size()});
    EXPECT_TRUE(printer->end_job());
  }
  EXPECT_EQ(sink.wait_for(2).size(), 2u) << server.log();
  std::istringstream lines(server.client("lpstat", {"-W", "all", "-o", "Q"}).output);
  std::vector<int> jobs;
  constexpr std::string_view kJobPrefix = "Q-";  // lpstat's "QUEUE-ID" for queue Q
  for (std::string line; std::getline(lines, line);)
    if (line.starts_with(kJobPrefix)) jobs.push_back(std::atoi(line.c_str() + kJobPrefix.size()));
  std::sort(jobs.begin(), jobs.end());
  ASSERT_EQ(jobs.size(), 2u);
  EXPECT_EQ(testing::document_format(jobs[0]), cases[0].format);
  EXPECT_EQ(testing::document_format(jobs[1]), cases[1].format);

  unsetenv("CUPS_SERVER");
  if (!home.empty()) setenv("HOME", home.c_str(), 1);
  cupsSetServer(nullptr);
}
#endif

}  // namespace
}  // namespace ira::platform::printers
