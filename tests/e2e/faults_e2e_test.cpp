// Settings files and printers that misbehave: each gives its prompt or box, and
// never a hang or a crash.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <ostream>
#include <random>
#include <string>
#include <vector>

#include "e2e_support.h"
#include "tmux_session.h"

namespace ira::e2e {
namespace {

namespace fs = std::filesystem;

constexpr const char* kUnprivileged = "/usr/bin/setpriv";
constexpr const char* kMissingPrinter = "/nonexistent-dir/x";

// What the program shows once P is chosen on the worked example's result screen.
enum class Outcome {
  kOpenErrorPrompt,  // the settings file cannot be opened; N ends the program
  kReadinessBox,     // the printer is not ready; Escape gives up
  kPrinterFailure,   // the printer fails its first write; N ends the program
};

struct FaultCase {
  const char* name;
  std::function<void(const fs::path& dir)> setup;
  std::string printer;  // relative names are inside the test's directory
  bool unprivileged;    // run as nobody, for whom file modes are not waived
  Outcome outcome;
  std::string prompt;  // row 0 from column 0, for the prompts
  bool retry;          // answer Y once before N, and expect the prompt again
};

void PrintTo(const FaultCase& c, std::ostream* out) {
  *out << c.name;
}

void write_noise(const fs::path& path, std::size_t size) {
  std::mt19937 random(60);  // fixed seed: the same noise on every run
  std::vector<char> bytes(size);
  for (char& b : bytes) b = static_cast<char>(random() & 0xFF);
  std::ofstream(path, std::ios::binary).write(bytes.data(), static_cast<std::streamsize>(size));
}

const std::vector<FaultCase>& fault_cases() {
  static const std::vector<FaultCase> cases = {
      {"ColorsMemUnreadable",
       [](const fs::path& dir) {
         std::ofstream(dir / "COLORS.MEM") << "x";
         fs::permissions(dir / "COLORS.MEM", fs::perms::none);
       },
       kMissingPrinter, true, Outcome::kOpenErrorPrompt,
       "Proc INITSUP line 1, open error COLORS.MEM (13)", false},
      {"ColorsMemDirectory", [](const fs::path& dir) { fs::create_directory(dir / "COLORS.MEM"); },
       kMissingPrinter, false, Outcome::kOpenErrorPrompt,
       "Proc INITSUP line 1, open error COLORS.MEM (21)", true},
      {"ColorsMemFifo", [](const fs::path& dir) { ::mkfifo((dir / "COLORS.MEM").c_str(), 0644); },
       kMissingPrinter, false, Outcome::kOpenErrorPrompt,
       "Proc INITSUP line 1, open error COLORS.MEM (6)", false},
      {"ColorsMemTenMegabytesOfNoise",
       [](const fs::path& dir) { write_noise(dir / "COLORS.MEM", std::size_t{10} << 20); },
       kMissingPrinter, false, Outcome::kReadinessBox, "", false},
      {"ColorsMemHundredGigabytesSparse",
       [](const fs::path& dir) {
         std::ofstream(dir / "COLORS.MEM") << "x";
         fs::resize_file(dir / "COLORS.MEM", std::uintmax_t{100} << 30);
       },
       kMissingPrinter, false, Outcome::kReadinessBox, "", false},
      {"PrinterFifoWithoutReader",
       [](const fs::path& dir) { ::mkfifo((dir / "printer").c_str(), 0644); }, "printer", false,
       Outcome::kReadinessBox, "", false},
      {"PrinterDirectory", [](const fs::path& dir) { fs::create_directory(dir / "printer"); },
       "printer", false, Outcome::kReadinessBox, "", false},
      {"PrinterFullDevice", [](const fs::path&) {}, "/dev/full", false, Outcome::kPrinterFailure,
       "Proc IRA60 line 0, printer not ready", true},
      {"PrinterInMissingDirectory", [](const fs::path&) {}, "missing/printer", false,
       Outcome::kReadinessBox, "", false},
  };
  return cases;
}

class FaultsE2E : public ::testing::TestWithParam<FaultCase> {};

TEST_P(FaultsE2E, ShowsWhatTheFaultCallsForAndNeverHangs) {
  const FaultCase& c = GetParam();
  SCOPED_TRACE(c.name);
  TempDir dir;
  std::string prefix;
  if (c.unprivileged && ::geteuid() == 0) {
    // The owner of every file may open it anyway when it is root.
    if (::access(kUnprivileged, X_OK) != 0) GTEST_SKIP() << kUnprivileged << " is missing";
    prefix = std::string(kUnprivileged) + " --reuid=65534 --regid=65534 --clear-groups ";
    fs::permissions(dir.path(), fs::perms::owner_all | fs::perms::group_read |
                                    fs::perms::group_exec | fs::perms::others_read |
                                    fs::perms::others_exec);
  }
  c.setup(dir.path());
  TmuxSession::Options options =
      printer_options(c.printer.starts_with("/") ? c.printer : dir / c.printer, dir.path());
  options.command = prefix + quote(IRA60_BINARY);
  TmuxSession s(options);
  ASSERT_TRUE(enter_worked_example(s)) << s.row(19);
  s.type("p");

  const auto prompt_shown = [&] {
    const std::string r = s.row(0);
    return r.starts_with(c.prompt + " ") && column_of(r, "Retry? (Y/N)") == 65;
  };
  switch (c.outcome) {
    case Outcome::kOpenErrorPrompt:
    case Outcome::kPrinterFailure:
      ASSERT_TRUE(s.wait_until(prompt_shown)) << s.row(0);
      if (c.retry) {
        s.type("Y");
        ASSERT_TRUE(s.wait_until(prompt_shown)) << s.row(0);
        EXPECT_FALSE(s.wait_for_exit(std::chrono::milliseconds(300)));
      }
      s.type("N");
      ASSERT_TRUE(s.wait_for_exit()) << s.row(0);
      EXPECT_LT(s.exit_status(), 128);  // ended by the program, not by a crash
      break;
    case Outcome::kReadinessBox:
      ASSERT_TRUE(s.wait_until([&] {
        return column_of(s.row(9), "Printer apparantly not ready") == 23;
      })) << s.row(9);
      EXPECT_TRUE(blank(s.row(0))) << s.row(0);
      s.keys("Escape");
      ASSERT_TRUE(s.wait_until([&] { return !contains(s.row(9), "Printer apparantly"); }))
          << s.row(9);
      // The next pass, with the same values: accept them all and leave.
      EXPECT_TRUE(s.wait_until([&] { return s.format("#{cursor_y}") == "6"; }));
      s.keys("Enter Enter Enter");
      s.type("e");
      ASSERT_TRUE(s.wait_for_exit()) << s.row(23);
      EXPECT_EQ(s.exit_status(), 0);
      break;
  }
  expect_terminal_restored(s);
}

INSTANTIATE_TEST_SUITE_P(Faults, FaultsE2E, ::testing::ValuesIn(fault_cases()),
                         [](const auto& info) { return std::string(info.param.name); });

// The rows of the readiness box and its shadow, colours included.
// The cells of the box rows, as they look.
std::vector<std::vector<ShownCell>> box_rows(const TmuxSession& s) {
  const auto rows = s.screen(true);
  return shown_cells(std::vector<std::string>(rows.begin() + 8, rows.begin() + 16));
}

// COLORS.MEM that cannot be opened, removed while the prompt shows: Y finds no
// settings file, and the box opens in the built-in colours.
TEST(ColorsMemE2E, GoneByTheRetryGivesTheBuiltInColours) {
  std::vector<std::vector<ShownCell>> built_in;
  {
    TmuxSession s(printer_options(kMissingPrinter));
    ASSERT_TRUE(enter_worked_example(s));
    s.type("p");
    ASSERT_TRUE(s.wait_until([&] { return readiness_box_shown(s); })) << s.row(9);
    built_in = box_rows(s);
  }
  TempDir dir;
  fs::create_directory(dir / "COLORS.MEM");
  TmuxSession s(printer_options(kMissingPrinter, dir.path()));
  ASSERT_TRUE(enter_worked_example(s));
  s.type("p");
  ASSERT_TRUE(s.wait_until([&] {
    return s.row(0).starts_with("Proc INITSUP line 1, open error COLORS.MEM (21) ");
  })) << s.row(0);
  fs::remove(dir / "COLORS.MEM");
  s.type("Y");
  ASSERT_TRUE(s.wait_until([&] { return readiness_box_shown(s); })) << s.row(0);
  EXPECT_TRUE(blank(s.row(0))) << s.row(0);
  EXPECT_EQ(box_rows(s), built_in);
  s.keys("Escape");
  EXPECT_TRUE(s.wait_until([&] { return s.format("#{cursor_y}") == "6"; }));
  s.keys("Enter Enter Enter");
  exit_from_final_choice(s);
}

}  // namespace
}  // namespace ira::e2e
