// Printing from the real binary: into a file, to a device that fails every write,
// to a file system that fills up and to a pipe that stops taking bytes; a pipe's
// reader sees the end of each report, a file moved away between reports or in
// the middle of one, and the file-size limit; copies printing into one file at
// once, a lock held by another program, a --print given up part-way.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <sys/file.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "e2e_support.h"
#include "printed_lines.h"
#include "run_program.h"
#include "small_filesystem.h"
#include "tmux_session.h"

namespace ira::e2e {
namespace {

using testing::SmallFilesystem;

using testing::printed_lines;
using testing::read_file;

// Keeps the contribution of 2,000, enters rate 8.0 and age 0 (the longest report,
// 5449 bytes), and prints it.
bool print_from_age_zero(const TmuxSession& s) {
  if (!s.wait_for_text("Assuming That $  2,000")) return false;
  s.keys("Enter");
  s.type("8.0");
  s.type("00");
  if (!s.wait_for_text("Enter [E] to EXIT, [N] for NEW Value, or [P] to PRINT")) return false;
  s.type("p");
  return true;
}

bool final_choice_shown(const TmuxSession& s) {
  return column_of(s.row(23), "Enter [E] to EXIT or [N] for NEW Value") == 15;
}

bool failure_prompt_shown(const TmuxSession& s) {
  const std::string r = s.row(0);
  return r.starts_with("Proc IRA60 line 0, printer not ready") &&
         column_of(r, "Retry? (Y/N)") == 65;
}

// True when no row below the prompt row shows a piece of the report's table.
bool no_report_on_screen(const TmuxSession& s) {
  const auto rows = s.screen();
  return std::none_of(rows.begin() + 1, rows.end(), [](const std::string& r) {
    return contains(r, "At Age") || contains(r, "Was invested");
  });
}

// The age-0 report as printed into a plain file, without a fault.
const std::string& fault_free_age_zero_report() {
  static const std::string bytes = [] {
    TempDir dir;
    const std::string report = dir / "report.txt";
    TmuxSession s(printer_options(report));
    if (!print_from_age_zero(s) || !s.wait_until([&] { return final_choice_shown(s); }))
      return std::string();
    s.type("e");
    s.wait_for_exit();
    return read_file(report);
  }();
  return bytes;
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

  const auto lines = printed_lines(bytes);
  ASSERT_EQ(lines.size(), 49u);  // the last table row is on printer row 48
  EXPECT_EQ(lines[6], "           Assuming That $  2,000 is Added at the First of Each Year.");
  EXPECT_EQ(lines[19],
            "          At Age 31, $  2,000 Was invested. TOTAL Return is $ ******2,166.00 .");
  EXPECT_EQ(lines[48],
            "          At Age 60, $ 60,000 Was invested. TOTAL Return is $ ****259,288.05 .\f\r");

  // The result screen stays as it was; only the choice row changed.
  EXPECT_TRUE(contains(s.row(19), "$ ****259,288.05")) << s.row(19);
  EXPECT_TRUE(blank(s.row(0))) << s.row(0);
  exit_from_final_choice(s);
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
  expect_exit_and_restored(s, 0);  // ended by the program, not by a crash
}

TEST(PrintingE2E, FileSystemFillingUpMidReportThenRoomThenYHoldsExactlyTheReport) {
  const std::string& reference = fault_free_age_zero_report();
  ASSERT_EQ(reference.size(), 5449u);
  TempDir dir;
  const std::string mount_point = dir / "small";
  const SmallFilesystem small(mount_point, "8k");
  if (!small.mounted())
    GTEST_SKIP() << "mounting a tmpfs was refused: " << std::strerror(small.error());
  // A filler takes one of the two pages, so the report fills the other one mid-way.
  const std::string filler = mount_point + "/filler";
  testing::write_file(filler, std::string(4096, 'x'));
  const std::string report = mount_point + "/report.txt";
  TmuxSession s(printer_options(report));
  ASSERT_TRUE(print_from_age_zero(s));
  ASSERT_TRUE(s.wait_until([&] { return failure_prompt_shown(s); })) << s.row(0);
  EXPECT_EQ(read_file(report).size(), 4096u);
  EXPECT_TRUE(no_report_on_screen(s));

  std::filesystem::remove(filler);
  s.type("Y");
  ASSERT_TRUE(s.wait_until([&] { return final_choice_shown(s); })) << s.row(0);
  const std::string printed = read_file(report);
  EXPECT_EQ(printed.size(), reference.size());
  EXPECT_TRUE(printed == reference) << "every byte once, in order";
  EXPECT_TRUE(blank(s.row(0))) << s.row(0);
  EXPECT_TRUE(no_report_on_screen(s));
  exit_from_final_choice(s);
}

TEST(PrintingE2E, PipeThatStopsTakingBytesPromptsWithinTenSecondsAndYGoesOn) {
  const std::string& reference = fault_free_age_zero_report();
  ASSERT_EQ(reference.size(), 5449u);
  TempDir dir;
  const std::string fifo = dir / "printer";
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  const int reader = ::open(fifo.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  ASSERT_GE(reader, 0);
  // The smallest pipe buffer: the report does not fit, and nothing is read yet.
  ASSERT_EQ(::fcntl(reader, F_SETPIPE_SZ, 4096), 4096);
  TmuxSession s(printer_options(fifo));
  ASSERT_TRUE(print_from_age_zero(s));
  const auto asked = std::chrono::steady_clock::now();
  ASSERT_TRUE(s.wait_until([&] { return failure_prompt_shown(s); }, std::chrono::seconds(10)))
      << s.row(0);
  EXPECT_LT(std::chrono::steady_clock::now() - asked, std::chrono::seconds(10));
  EXPECT_TRUE(no_report_on_screen(s));

  s.type("Y");
  std::string received;
  const auto drain = [&] {
    char buffer[4096];
    for (;;) {
      const ssize_t n = ::read(reader, buffer, sizeof buffer);
      if (n <= 0) return n == 0;  // true at the end: the program has closed the pipe
      received.append(buffer, static_cast<std::size_t>(n));
    }
  };
  ASSERT_TRUE(s.wait_until([&] {
    drain();
    return final_choice_shown(s);
  })) << s.row(0);
  EXPECT_TRUE(blank(s.row(0))) << s.row(0);
  EXPECT_TRUE(no_report_on_screen(s));
  s.type("e");
  ASSERT_TRUE(s.wait_for_exit());
  EXPECT_TRUE(s.wait_until([&] { return drain(); })) << "the pipe is closed at the end";
  ::close(reader);
  EXPECT_EQ(received.size(), reference.size());
  EXPECT_TRUE(received == reference) << "every byte once, in order";
  expect_exit_and_restored(s, 0);
}

TEST(PrintingE2E, PipeReaderSeesTheEndOfTheReportBeforeTheUserLeaves) {
  const std::string& reference = fault_free_age_zero_report();
  ASSERT_EQ(reference.size(), 5449u);
  TempDir dir;
  const std::string fifo = dir / "printer";
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  const int reader = ::open(fifo.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  ASSERT_GE(reader, 0);
  TmuxSession s(printer_options(fifo));
  ASSERT_TRUE(print_from_age_zero(s));
  std::string received;
  // Before a writer comes, a pipe reads as ended too: the end counts once the
  // whole report is in.
  bool ended = false;
  ASSERT_TRUE(s.wait_until([&] {
    char buffer[4096];
    for (;;) {
      const ssize_t n = ::read(reader, buffer, sizeof buffer);
      if (n > 0) {
        received.append(buffer, static_cast<std::size_t>(n));
        continue;
      }
      ended = n == 0 && received.size() >= reference.size();
      return ended;
    }
  })) << "no end of input after "
      << received.size() << " bytes";
  ::close(reader);
  EXPECT_TRUE(received == reference) << "every byte once, in order";
  ASSERT_TRUE(s.wait_until([&] { return final_choice_shown(s); })) << s.row(23);
  EXPECT_FALSE(s.ended()) << "the end came with the report, before E";
  exit_from_final_choice(s);
}

TEST(PrintingE2E, FileMovedAwayBetweenReportsLeavesTheNextOneWholeAtThePath) {
  TempDir dir;
  const std::string report = dir / "report.txt";
  const std::string moved = dir / "report.old";
  TmuxSession s(printer_options(report));
  ASSERT_TRUE(enter_worked_example(s));
  s.type("p");
  ASSERT_TRUE(s.wait_until([&] { return final_choice_shown(s); })) << s.row(23);
  const std::string first = read_file(report);
  ASSERT_TRUE(first.ends_with("****259,288.05 .\f\r")) << first;
  std::filesystem::rename(report, moved);  // as a log rotation would

  // The next pass offers age 60: the second report is the header alone.
  s.type("n");
  ASSERT_TRUE(s.wait_for_text("Assuming That $  2,000"));
  s.keys("Enter");
  s.keys("Enter");
  s.keys("Enter");
  ASSERT_TRUE(s.wait_for_text("Enter [E] to EXIT, [N] for NEW Value, or [P] to PRINT"));
  s.type("p");
  ASSERT_TRUE(s.wait_until([&] { return final_choice_shown(s); })) << s.row(23);
  EXPECT_TRUE(blank(s.row(0))) << s.row(0);
  const std::string second = read_file(report);
  EXPECT_TRUE(contains(second, "Starting AGE to Begin Computation Was: [ 60 ] Years Old."))
      << second;
  EXPECT_TRUE(second.ends_with("\f\r")) << second;
  EXPECT_FALSE(contains(second, "At Age")) << "the first report is not at the path again";
  EXPECT_TRUE(read_file(moved) == first) << "nothing more went into the moved file";
  s.type("e");
  ASSERT_TRUE(s.wait_for_exit());
  EXPECT_EQ(s.exit_status(), 0);
}

TEST(PrintingE2E, FileSizeLimitIsAPrinterFailureAndYGoesOnOnceItAllows) {
  const std::string& reference = fault_free_age_zero_report();
  ASSERT_EQ(reference.size(), 5449u);
  TempDir dir;
  const std::string report = dir / "report.txt";
  TmuxSession::Options options = printer_options(report);
  // A soft limit, which the test may lift; this shell counts blocks of 512 bytes.
  // The program takes over the shell's process id, written down for the test.
  const std::string pid_file = dir / "pid";
  options.command = "sh -c " + quote("echo $$ > " + quote(pid_file) +
                                     " && ulimit -S -f 2 && exec " + quote(IRA60_BINARY));
  TmuxSession s(options);
  ASSERT_TRUE(print_from_age_zero(s));
  ASSERT_TRUE(s.wait_until([&] { return failure_prompt_shown(s); })) << s.row(0);
  EXPECT_FALSE(s.ended()) << "ended by SIGXFSZ";
  EXPECT_EQ(read_file(report).size(), 1024u);

  const int pid = std::stoi(read_file(pid_file));
  const rlimit unlimited{RLIM_INFINITY, RLIM_INFINITY};
  ASSERT_EQ(::prlimit(pid, RLIMIT_FSIZE, &unlimited, nullptr), 0) << std::strerror(errno);
  s.type("Y");
  ASSERT_TRUE(s.wait_until([&] { return final_choice_shown(s); })) << s.row(0);
  EXPECT_TRUE(read_file(report) == reference) << "every byte once, in order";
  exit_from_final_choice(s);
}

TEST(PrintingE2E, FileRotatedWhileTheFailurePromptIsUpGetsTheWholeReportAfterY) {
  const std::string& reference = fault_free_age_zero_report();
  ASSERT_EQ(reference.size(), 5449u);
  TempDir dir;
  const std::string mount_point = dir / "small";
  const SmallFilesystem small(mount_point, "16k");
  if (!small.mounted())
    GTEST_SKIP() << "mounting a tmpfs was refused: " << std::strerror(small.error());
  // The filler leaves one page, which the report fills mid-way.
  const std::string filler = mount_point + "/filler";
  testing::write_file(filler, std::string(std::size_t{3} * 4096, 'x'));
  const std::string report = mount_point + "/report.txt";
  TmuxSession s(printer_options(report));
  ASSERT_TRUE(print_from_age_zero(s));
  ASSERT_TRUE(s.wait_until([&] { return failure_prompt_shown(s); })) << s.row(0);

  // A log rotation while the prompt is up, and room made.
  std::filesystem::rename(report, mount_point + "/report.old");
  std::filesystem::remove(filler);
  int prompts = 0;
  while (!final_choice_shown(s) && prompts < 3) {
    s.type("Y");
    ++prompts;
    ASSERT_TRUE(s.wait_until([&] { return final_choice_shown(s) || failure_prompt_shown(s); }))
        << s.row(0);
  }
  ASSERT_TRUE(final_choice_shown(s)) << s.row(0);
  const std::string printed = read_file(report);
  EXPECT_EQ(printed.size(), reference.size());
  EXPECT_TRUE(printed == reference) << "the whole report, once, in the file now at the path";
  exit_from_final_choice(s);
}

TEST(PrintingE2E, CopiesPrintingIntoOneFileAtOnceLeaveOnlyWholeReports) {
  TempDir dir;
  const std::string file = dir / "reports.txt";
  // Four copies, each with its own starting age, print 25 reports each.
  constexpr int kCopies = 4;
  constexpr int kReports = 25;
  std::vector<std::string> expected;
  std::string script;
  for (int copy = 0; copy < kCopies; ++copy) {
    const std::string age = std::to_string(30 + copy);
    expected.push_back(run_program(IRA60_BINARY, {"--rate", "8.0", "--age", age, "--report"}).out);
    script += "(for i in $(seq " + std::to_string(kReports) + "); do " + quote(IRA60_BINARY) +
              " --rate 8.0 --age " + age + " --print --printer " + quote(file) +
              " || echo failed; done) & ";
  }
  script += "wait";
  const std::string failures = dir / "failures";
  ASSERT_EQ(std::system(("sh -c " + quote(script) + " >" + quote(failures) + " 2>&1").c_str()), 0);
  EXPECT_EQ(read_file(failures), "");

  // Each report ends with the eject; every piece must be one of the four reports.
  const std::string all = read_file(file);
  std::vector<int> whole(kCopies, 0);
  int broken = 0;
  for (std::size_t from = 0; from < all.size();) {
    const std::size_t end = all.find("\f\r", from);
    const std::size_t next = end == std::string::npos ? all.size() : end + 2;
    const std::string piece = all.substr(from, next - from);
    const auto found = std::find(expected.begin(), expected.end(), piece);
    if (found == expected.end())
      ++broken;
    else
      ++whole[static_cast<std::size_t>(found - expected.begin())];
    from = next;
  }
  EXPECT_EQ(broken, 0);
  EXPECT_EQ(whole, std::vector<int>(kCopies, kReports));
}

TEST(PrintingE2E, LockHeldByAnotherProgramIsAPrinterThatIsNotReadyWithItsReason) {
  TempDir dir;
  const std::string file = dir / "report.txt";
  testing::write_file(file, "");
  // Another program holds the lock for as long as it likes (as flock FILE sleep 600).
  const int holder = ::open(file.c_str(), O_RDONLY | O_CLOEXEC);
  ASSERT_EQ(::flock(holder, LOCK_EX), 0);
  const std::string reason = "another process holds the lock on " + file;
  const ProgramResult check = run_program(IRA60_BINARY, {"--check-printer", "--printer", file});
  EXPECT_EQ(check.status, 1);
  EXPECT_TRUE(contains(check.out, "Status: not ready: " + reason + " (status 10h)\n")) << check.out;

  // Ready a moment before, then held: the print waits as long as for a stalled printer.
  const ProgramResult printed =
      run_program(IRA60_BINARY, {"--rate", "8.0", "--age", "30", "--print", "--printer", file});
  EXPECT_EQ(printed.status, 1);
  EXPECT_EQ(printed.err, "ira60: the printer (" + file + ") is not ready: " + reason + "\n");
  ::close(holder);
  EXPECT_EQ(read_file(file), "");
}

TEST(PrintingE2E, PrintThatFailsPartWayIntoAFileTakesBackWhatItWrote) {
  TempDir dir;
  const std::string mount_point = dir / "small";
  const SmallFilesystem small(mount_point, "8k");
  if (!small.mounted())
    GTEST_SKIP() << "mounting a tmpfs was refused: " << std::strerror(small.error());
  testing::write_file(mount_point + "/filler", std::string(4096, 'x'));
  const std::string file = mount_point + "/report.txt";
  testing::write_file(file, "an earlier report\f\r");
  const ProgramResult r =
      run_program(IRA60_BINARY, {"--rate", "8.0", "--age", "0", "--print", "--printer", file});
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.err, "ira60: the report could not be printed (" + file + "): writing to " + file +
                       " failed: No space left on device; what was written of it has been taken "
                       "back\n");
  EXPECT_EQ(read_file(file), "an earlier report\f\r");
}

TEST(PrintingE2E, PrintIntoAFifoNobodyReadsSaysSoAfterTheStallTime) {
  TempDir dir;
  const std::string fifo = dir / "printer";
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  const int reader = ::open(fifo.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  ASSERT_GE(reader, 0);
  ASSERT_EQ(::fcntl(reader, F_SETPIPE_SZ, 4096), 4096);  // the report does not fit
  const ProgramResult r =
      run_program(IRA60_BINARY, {"--rate", "8.0", "--age", "0", "--print", "--printer", fifo});
  ::close(reader);
  EXPECT_EQ(r.status, 1);
  const std::string start = "ira60: the report could not be printed (" + fifo +
                            "): nobody has read the FIFO " + fifo + " for 5 s; the ";
  EXPECT_TRUE(r.err.starts_with(start)) << r.err;
  EXPECT_TRUE(
      r.err.ends_with(" bytes of the report already sent to " + fifo + " cannot be taken back\n"))
      << r.err;
}

TEST(PrintingE2E, ReportIntoHeadEndsBySigpipeAsAFilterDoes) {
  // The longest report does not fit the reader's pipe: the program is still
  // writing when head has its line and leaves.
  const ProgramResult r = run_program(IRA60_BINARY, {"--rate", "8.0", "--age", "0", "--report"}, {},
                                      {}, {"head", "-1"});
  EXPECT_EQ(r.signal, SIGPIPE) << "status " << r.status;
  EXPECT_EQ(r.status, 128 + SIGPIPE);
  EXPECT_EQ(r.out, "\r\n");
  EXPECT_EQ(r.err, "");
}

}  // namespace
}  // namespace ira::e2e
