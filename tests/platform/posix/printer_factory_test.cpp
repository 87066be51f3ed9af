// Which printer a value of IRA60_PRINTER gives.
#include "platform/posix/printer_factory.h"

#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/posix/path_printer.h"
#include "temp_dir.h"

namespace ira::platform::posix {
namespace {

using testing::read_file;
using testing::TempDir;

// The spooler word counts only as the whole value or right before a colon, so "cupsfile" is a
// path. A file really called "cups" can still be reached as "./cups". An empty queue means that
// the value named none.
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
      {"cupsfile", std::nullopt},
      {"cups-rawfile", std::nullopt},
      {"./cups", std::nullopt},
      {"/dev/lp0", std::nullopt},
      {"report.txt", std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.value);
    const std::optional<SpoolerTarget> target = spooler_target(c.value);
    // Fatal on purpose: the lines after it dereference both targets.
    ASSERT_EQ(target.has_value(), c.target.has_value());
    if (!target) continue;
    EXPECT_EQ(target->queue, c.target->queue);
    EXPECT_EQ(target->raw, c.target->raw);
  }
}

TEST(PrinterFactory, EnvironmentNamesAFileThatTheReportIsAppendedTo) {
  TempDir dir;
  const std::string path = dir / "report.txt";
  ASSERT_EQ(setenv("IRA60_PRINTER", path.c_str(), 1), 0);
  const auto printer = make_printer_from_environment();
  // The variable is needed only while the printer is made. Unsetting it here, before the checks,
  // keeps it from later tests in this process.
  unsetenv("IRA60_PRINTER");
  // Ready, although the file does not exist yet.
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
  // Unlike report.txt above, a missing path under /dev is an absent device. Creating it would
  // leave a regular file there that swallows reports.
  EXPECT_EQ(printer->status(), 0x08);
  EXPECT_EQ(printer->write({reinterpret_cast<const std::uint8_t*>("x"), 1}).status,
            PrinterWrite::Status::kFailed);
  EXPECT_FALSE(std::filesystem::exists(device));
}

TEST(PrinterFactory, SpoolerValuesGiveASpoolerPrinterNotAFile) {
  TempDir dir;
  const auto cwd = std::filesystem::current_path();
  // The values are relative names. If one were taken for a path, its file would appear in this
  // directory, where the check in the loop looks for it.
  std::filesystem::current_path(dir.path());
  for (const char* value : {"cups-raw:Lp", "cups", "cups:Lp", "cups-raw"}) {
    const auto printer = make_printer(value);
    EXPECT_EQ(dynamic_cast<const PathPrinter*>(printer.get()), nullptr) << value;
    // No spooler answers here with such a queue: not ready, and no file of that name.
    if (std::string(value).find(':') != std::string::npos) {
      // Checked for named queues only, because a default queue may well exist on the machine
      // running the test.
      EXPECT_NE(printer->status(), 0x90) << value;
    }
    EXPECT_FALSE(std::filesystem::exists(dir.path() / value)) << value;
  }
  // The working directory belongs to the whole process, so later tests need the old one back.
  std::filesystem::current_path(cwd);
}

}  // namespace
}  // namespace ira::platform::posix
