// Printing from the real binary through a private CUPS server whose queue prints
// to a loopback listener: the report's bytes, one job per report, the readiness
// box for a held queue.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <iostream>
#include <iterator>
#include <memory>
#include <ostream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "cups_server.h"
#include "e2e_support.h"
#include "run_program.h"
#include "tmux_session.h"

namespace ira::e2e {
namespace {

using namespace std::chrono_literals;
using testing::ByteSink;
using testing::CupsServer;

// Runs the program against real or imitation spoolers and checks both ends: what the screen,
// standard output or standard error says, and which jobs and bytes came out of the queue. The
// SpoolerE2E fixture starts a server and points one queue at its sink. Interactive tests reach
// that server through a tmux session built from options(), script tests through run_program with
// env(). The tests of endless answers and of a refused document build their own servers instead.
// Delivery goes on after the program has handed a job over, so received bytes are always fetched
// with a wait.
constexpr const char* kQueue = "Q";
// The closing form feed and carriage return are part of the row, so an ends_with check on it also
// shows that the report arrived to its last byte. The sum fits 2,000 a year from age 30 to 60: 30
// x 2,000 = 60,000.
constexpr const char* kLastRow =
    "          At Age 60, $ 60,000 Was invested. TOTAL Return is $ ****259,288.05 .\f\r";

// True only once printing is over: the prompt before it reads "Enter [E] to EXIT, [N] ..." with a
// comma and offers [P], so it does not match this text. Column 15 is required too, so a half-drawn
// or shifted prompt does not count.
bool final_choice_shown(const TmuxSession& s) {
  return column_of(s.row(23), "Enter [E] to EXIT or [N] for NEW Value") == 15;
}

class SpoolerE2E : public ::testing::Test {
 protected:
  // A skip or a fatal failure here keeps the test body from running, which is why the tests use
  // server_ without checking it for null.
  void SetUp() override {
    if (const std::string why = testing::cups_unavailable_reason(); !why.empty()) {
      GTEST_SKIP() << why;
    }
    server_ = std::make_unique<CupsServer>();
    std::string error;
    ASSERT_TRUE(server_->start(&error)) << error;
    // The server has to be running before a queue can be added, and the sink already has its port
    // because it is constructed with the fixture.
    const auto added = server_->add_raw_queue(kQueue, sink_.port());
    ASSERT_EQ(added.exit_code, 0) << added.output << server_->log();
  }

  // A session printing to `printer` on this test's server only; HOME holds no
  // lpoptions of the machine's user.
  TmuxSession::Options options(const std::string& printer) const {
    TmuxSession::Options o = printer_options(printer);
    o.env["CUPS_SERVER"] = server_->socket_path();
    o.env["HOME"] = server_->directory();
    return o;
  }

  // The fatal assertion returns from this helper only. The calling test is marked as failed but
  // carries on with its next line.
  void admin(const std::string& program) const {
    const auto done = server_->client(program, {kQueue});
    ASSERT_EQ(done.exit_code, 0) << program << ": " << done.output;
  }

  // The ids of the jobs the queue has ever had, finished or not.
  std::vector<int> jobs() const {
    // Without "-W all" lpstat lists only unfinished jobs, and a job that has already printed would
    // be missing from the count.
    const auto listed = server_->client("lpstat", {"-W", "all", "-o", kQueue});
    const std::string prefix = std::string(kQueue) + "-";
    std::istringstream lines(listed.output);
    std::vector<int> ids;
    for (std::string line; std::getline(lines, line);) {
      // A line that starts with "Q-7 " gives 7: the prefix "Q-" is skipped and atoi stops at the
      // space. Lines about anything else are passed over.
      if (line.starts_with(prefix)) ids.push_back(std::atoi(line.c_str() + prefix.size()));
    }
    return ids;
  }

  // Prints the worked example in `s` and waits for the final choice, with no printer
  // failure shown on row 0; returns the jobs the sink has received by then.
  std::vector<std::string> print_worked_example(const TmuxSession& s) {
    // Fatal assertions need a function returning void, so this one records the failure and returns
    // an empty list. The callers' check for exactly one received job then ends the test.
    if (!enter_worked_example(s)) {
      ADD_FAILURE() << "no result screen\n" << screen_dump(s);
      return {};
    }
    s.type("p");
    if (!s.wait_until([&] { return final_choice_shown(s); })) {
      ADD_FAILURE() << "no final choice\n" << screen_dump(s);
      return {};
    }
    EXPECT_TRUE(blank(s.row(0))) << "a printer failure: " << s.row(0);
    // The final choice shows that the program is done, not that the server has passed the job on,
    // hence the wait.
    return sink_.wait_for(1);
  }

  // Null until SetUp has found CUPS usable.
  std::unique_ptr<CupsServer> server_;
  // Declared after server_, so it is destroyed before it.
  ByteSink sink_;
};

// The report that the same keys print into a file.
std::string report_printed_into_a_file() {
  TempDir dir;
  const std::string path = dir / "report.txt";
  TmuxSession s(printer_options(path));
  // The texts returned on failure do not end with kLastRow, so the caller's assertion stops there
  // and shows which step went wrong.
  if (!enter_worked_example(s)) return "(no result screen)";
  s.type("p");
  if (!s.wait_until([&] { return final_choice_shown(s); })) return "(no final choice)";
  s.type("e");
  // The file is read only after the program has ended, when nothing more can be written to it.
  s.wait_for_exit();
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

TEST_F(SpoolerE2E, RawQueueGetsTheReportUnchangedAsOneJob) {
  const std::string expected = report_printed_into_a_file();
  // Checks the reference itself first, so that an empty or cut-off file cannot be what the printed
  // job is compared with.
  ASSERT_TRUE(expected.ends_with(kLastRow)) << expected;

  TmuxSession s(options(std::string("cups-raw:") + kQueue));
  const std::vector<std::string> received = print_worked_example(s);
  ASSERT_EQ(received.size(), 1u) << server_->log();
  EXPECT_TRUE(received[0] == expected)
      << "received " << received[0].size() << " bytes, expected " << expected.size() << ":\n"
      << received[0];
  // Ending the program submits nothing more.
  exit_from_final_choice(s);
  EXPECT_EQ(jobs().size(), 1u);
}

// True when the process has a library whose path contains `part` mapped.
bool has_mapped(int pid, const std::string& part) {
  // Each line of maps describes one mapped region and ends with its file, if it has one. A process
  // that is gone gives no lines and so false, which means a false result tells something only
  // while the program runs.
  std::ifstream maps("/proc/" + std::to_string(pid) + "/maps");
  for (std::string line; std::getline(maps, line);)
    if (contains(line, part)) return true;
  return false;
}

// Nothing of the spooler is loaded until the first print chooses the default
// printer: neither the program's spooler module nor libcups.
TEST_F(SpoolerE2E, DefaultPrinterIsChosenAtTheFirstPrintNotAtStartUp) {
  ASSERT_EQ(server_->client("lpadmin", {"-d", kQueue}).exit_code, 0);
  TmuxSession s(options(""));  // IRA60_PRINTER empty: the default printer
  ASSERT_TRUE(enter_worked_example(s)) << screen_dump(s);
  const int pid = s.pid();
  ASSERT_GT(pid, 0);
  // Looked at on the result screen, after the calculation and just before P. Finding libcups with
  // the same search after the print shows that the search can succeed.
  EXPECT_FALSE(has_mapped(pid, "libcups"));
  EXPECT_FALSE(has_mapped(pid, "ira60_spooler"));
  s.type("p");
  ASSERT_TRUE(s.wait_until([&] { return final_choice_shown(s); })) << screen_dump(s);
  EXPECT_TRUE(has_mapped(pid, "libcups"));
  const std::vector<std::string> received = sink_.wait_for(1);
  ASSERT_EQ(received.size(), 1u) << server_->log();
  EXPECT_TRUE(contains(received[0], "****259,288.05")) << received[0];
  exit_from_final_choice(s);
}

TEST_F(SpoolerE2E, PlainTextQueueGetsOneJob) {
  TmuxSession s(options(std::string("cups:") + kQueue));
  const std::vector<std::string> received = print_worked_example(s);
  ASSERT_EQ(received.size(), 1u) << server_->log();
  // A raw queue has no filter for text, so the report's text arrives as it was sent.
  EXPECT_TRUE(contains(received[0], "****259,288.05")) << received[0];
  exit_from_final_choice(s);
  EXPECT_EQ(jobs().size(), 1u);
}

// A queue that is held by one spooler command and released by another.
struct Hold {
  const char* name;
  // Both commands are run through admin(), which passes the queue's name as their only argument.
  const char* hold;
  const char* release;
};

// GoogleTest finds this by argument-dependent lookup. Without it a failing parameter would be
// shown as raw bytes.
void PrintTo(const Hold& hold, std::ostream* out) {
  *out << hold.hold << " / " << hold.release;
}

// SpoolerE2E is already a Test, so only the parameter interface is added. TestWithParam would
// bring in a second Test base.
class SpoolerHeldQueueE2E : public SpoolerE2E, public ::testing::WithParamInterface<Hold> {};

TEST_P(SpoolerHeldQueueE2E, ReadinessBoxUntilReleasedThenTheReportPrintsAfterAKey) {
  // The queue is held before the session starts, so the first P already meets a printer that is
  // not ready.
  admin(GetParam().hold);
  TmuxSession s(options(std::string("cups-raw:") + kQueue));
  ASSERT_TRUE(enter_worked_example(s)) << screen_dump(s);
  s.type("p");
  ASSERT_TRUE(s.wait_until([&] { return readiness_box_shown(s); })) << screen_dump(s);
  // jobs() counts finished jobs too, so an empty list means that none was submitted at all, not
  // that one came and went.
  EXPECT_TRUE(jobs().empty()) << "a job was submitted to a queue that is not ready";

  admin(GetParam().release);
  // The box waits for its key: releasing the queue alone prints nothing.
  EXPECT_TRUE(readiness_box_shown(s)) << screen_dump(s);
  s.keys("Space");
  ASSERT_TRUE(s.wait_until([&] { return final_choice_shown(s); })) << screen_dump(s);
  EXPECT_FALSE(contains(s.row(9), "Printer apparantly")) << s.row(9);

  const std::vector<std::string> received = sink_.wait_for(1);
  ASSERT_EQ(received.size(), 1u) << server_->log();
  EXPECT_TRUE(received[0].ends_with(kLastRow)) << received[0];
  exit_from_final_choice(s);
  // One job in all: the attempt that ended in the box left none behind to print after the release.
  EXPECT_EQ(jobs().size(), 1u);
}

// Two different ways of not being ready: a disabled queue still accepts jobs but does not print
// them, while a rejecting one takes no new jobs.
INSTANTIATE_TEST_SUITE_P(Spooler, SpoolerHeldQueueE2E,
                         ::testing::Values(Hold{"Disabled", "cupsdisable", "cupsenable"},
                                           Hold{"Rejecting", "cupsreject", "cupsaccept"}),
                         [](const ::testing::TestParamInfo<Hold>& info) {
                           return std::string(info.param.name);
                         });

// The environment of the program on this test's server only, naming no printer.
class SpoolerScriptE2E : public SpoolerE2E {
 protected:
  // run_program hands these to the env command, which adds them to the inherited environment, so a
  // value already set on the machine is replaced rather than left in force.
  std::map<std::string, std::string> env() const {
    return {{"CUPS_SERVER", server_->socket_path()},
            {"HOME", server_->directory()},
            {"IRA60_PRINTER", ""}};
  }
  std::string spooler() const { return "the spooler (" + server_->socket_path() + ")"; }
};

TEST_F(SpoolerScriptE2E, CheckPrinterSaysWhatTheDefaultIsAndWhyInPlainWords) {
  const std::string chosen =
      "Chosen by: the default (neither --printer nor IRA60_PRINTER names a printer): ";
  struct Case {
    const char* what;
    std::map<std::string, std::string> env;
    std::string out;
    // The expected exit status, or -1 when the outcome depends on the machine. With -1 the output
    // is compared only up to "Status:" and the exit status is not checked.
    int status;
  };
  std::map<std::string, std::string> missing = env();
  missing["PRINTER"] = "missing";
  std::map<std::string, std::string> far = env();
  far["CUPS_SERVER"] = "localhost:1";
  // Copied from missing, so PRINTER and LPDEST are both set and the expected text shows which one
  // wins.
  std::map<std::string, std::string> both = missing;
  both["LPDEST"] = "absent";
  const std::vector<Case> before = {
      {"no default", env(),
       "Printer: /dev/lp0\n" + chosen + "/dev/lp0, as " + spooler() +
           " answers but has no default destination\n",
       -1},
      {"PRINTER names a destination that does not exist", missing,
       "Printer: the spooler's default destination \"missing\", as plain text\n" + chosen +
           "the PRINTER environment variable names the destination\nStatus: not ready: the "
           "destination \"missing\" that PRINTER names does not exist (status 08h)\n",
       1},
      {"LPDEST names a destination that does not exist, and wins over PRINTER", both,
       "Printer: the spooler's default destination \"absent\", as plain text\n" + chosen +
           "the LPDEST environment variable names the destination\nStatus: not ready: the "
           "destination \"absent\" that LPDEST names does not exist (status 08h)\n",
       1},
      {"a server that is not there, with its port", far,
       "Printer: /dev/lp0\n" + chosen + "/dev/lp0, as the spooler (localhost:1) does not answer\n",
       -1},
  };
  const auto check = [](const Case& c) {
    SCOPED_TRACE(c.what);
    const ProgramResult r = run_program(IRA60_BINARY, {"--check-printer"}, c.env);
    // Whether /dev/lp0 is ready depends on the machine: only its choice is checked.
    EXPECT_EQ(c.status < 0 ? r.out.substr(0, r.out.find("Status:")) : r.out, c.out);
    if (c.status >= 0) {
      EXPECT_EQ(r.status, c.status);
    }
  };
  // These cases have to run before lpadmin sets a default below, since the first and the last
  // expect /dev/lp0 for want of one.
  for (const Case& c : before) check(c);

  const auto made_default = server_->client("lpadmin", {"-d", kQueue});
  ASSERT_EQ(made_default.exit_code, 0) << made_default.output;
  check({"the server's default", env(),
         "Printer: the spooler's default destination \"Q\", as plain text\n" + chosen +
             "the spooler has a default destination\nStatus: ready (status 90h)\n",
         0});

  // Q is still the server's default, but the program cannot learn that from a server that does not
  // answer, so it falls back to /dev/lp0.
  server_->freeze();
  check({"a server that holds its connections and answers nothing", env(),
         "Printer: /dev/lp0\n" + chosen + "/dev/lp0, as " + spooler() + " does not answer\n", -1});
  // A queue named outright has no such fallback: the same silence is reported as not ready.
  const ProgramResult queue =
      run_program(IRA60_BINARY, {"--check-printer", "--printer", "cups-raw:Q"}, env());
  EXPECT_TRUE(
      contains(queue.out, "Status: not ready: " + spooler() + " does not answer (status 09h)\n"))
      << queue.out;
  // Only non-fatal checks stand between freeze and thaw, so a failed expectation does not leave
  // the server frozen.
  server_->thaw();
}

TEST_F(SpoolerScriptE2E, PrintSubmitsOneJobOrSaysWhyTheQueueIsNotReady) {
  // Shared by the printing run and the --report run, so both work out the same figures and their
  // bytes can be compared.
  const std::vector<std::string> inputs = {"--rate", "8.0", "--age", "30"};
  std::vector<std::string> args = inputs;
  args.insert(args.end(), {"--print", "--printer", std::string("cups-raw:") + kQueue});
  const ProgramResult printed = run_program(IRA60_BINARY, args, env());
  EXPECT_EQ(printed.status, 0) << printed.err;
  EXPECT_EQ(printed.err, "");
  const std::vector<std::string> received = sink_.wait_for(1);
  ASSERT_EQ(received.size(), 1u) << server_->log();
  std::vector<std::string> report = inputs;
  report.push_back("--report");
  EXPECT_TRUE(received[0] == run_program(IRA60_BINARY, report).out);

  admin("cupsdisable");
  const ProgramResult refused = run_program(IRA60_BINARY, args, env());
  EXPECT_EQ(refused.status, 1);
  EXPECT_EQ(refused.err,
            "ira60: the printer (the spooler queue \"Q\", the bytes unchanged) is not ready: the "
            "queue \"Q\" is disabled (stopped)\n");
  // The one job is that of the first, successful print, still counted although it has finished.
  EXPECT_EQ(jobs().size(), 1u) << "no job for the refused report";
}

TEST_F(SpoolerScriptE2E, PrintToASpoolerFrozenInMidUploadFailsAndCancelsTheJob) {
  // The upload's connection is held once the report's table is on its way.
  testing::SpoolerProxy proxy(server_->socket_path(), "Was invested");
  std::map<std::string, std::string> through = env();
  // Only the program goes through the proxy. The lpstat calls below use server_ and so reach the
  // spooler directly.
  through["CUPS_SERVER"] = proxy.socket_path();
  const ProgramResult r =
      run_program(IRA60_BINARY,
                  {"--rate", "8.0", "--age", "30", "--print", "--printer", "cups-raw:Q"}, through);
  // Shows that the upload was caught at the chosen text, so the failure below is not that of an
  // earlier step.
  EXPECT_TRUE(proxy.held());
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.err,
            "ira60: the report could not be printed (the spooler queue \"Q\", the bytes "
            "unchanged): the spooler (" +
                proxy.socket_path() + ") did not answer the upload of the job within 5 s\n");
  // The held connection is let go before the queue and the sink are examined, so anything the rest
  // of the upload might cause can still show up there.
  proxy.release();
  const auto pending = server_->client("lpstat", {"-W", "not-completed", "-o", kQueue});
  EXPECT_EQ(pending.output, "") << "the job was left in the queue";
  // Nothing unfinished, yet one job in the full list: the job existed and was ended.
  EXPECT_EQ(jobs().size(), 1u) << "the job was made, then cancelled";
  EXPECT_TRUE(sink_.wait_for(1, 1s).empty()) << "nothing of the report was printed";
}

// A spooler whose answers never end, as fast as they are read or a line at a time.
struct Endless {
  const char* name;
  std::chrono::milliseconds interval;
  std::string printer;
};

void PrintTo(const Endless& e, std::ostream* out) {
  *out << e.name;
}

// Needs no CUPS server, as EndlessSpooler plays the part of one, so these tests are not skipped
// where CUPS is unavailable.
class SpoolerEndlessE2E : public ::testing::TestWithParam<Endless> {};

TEST_P(SpoolerEndlessE2E, CheckPrinterIsOverWithinTwoSeconds) {
  const Endless& c = GetParam();
  testing::EndlessSpooler spooler(c.interval);
  TempDir home;
  const auto start = std::chrono::steady_clock::now();
  const ProgramResult r =
      run_program("timeout", {"30", IRA60_BINARY, "--check-printer", "--printer", c.printer},
                  {{"CUPS_SERVER", spooler.socket_path()}, {"HOME", home.path().string()}});
  const auto took = std::chrono::duration<double>(std::chrono::steady_clock::now() - start);
  std::cout << "--check-printer --printer '" << c.printer << "' against " << c.name << ": "
            << took.count() << " s\n";
  // A limit that starts afresh with each read would never run out here, as a line every 50 ms
  // keeps arriving. Only a limit on the whole exchange passes.
  EXPECT_LT(took.count(), 2.0);
  // The reason must be named as well, so a quick exit for some other cause does not pass.
  EXPECT_TRUE(contains(r.out, "the spooler (" + spooler.socket_path() + ") does not answer"))
      << r.out;
}

INSTANTIATE_TEST_SUITE_P(
    Spooler, SpoolerEndlessE2E,
    ::testing::Values(Endless{"FloodingTheDefaultLookUp", std::chrono::milliseconds(0), ""},
                      Endless{"TricklingTheDefaultLookUp", std::chrono::milliseconds(50), ""},
                      Endless{"FloodingAQueueQuery", std::chrono::milliseconds(0), "cups-raw:Q"},
                      Endless{"TricklingAQueueQuery", std::chrono::milliseconds(50), "cups-raw:Q"}),
    [](const ::testing::TestParamInfo<Endless>& info) { return std::string(info.param.name); });

// The server needs a setting of its own, so the fixture is not used and its steps are repeated
// here: skip, start, then add the queue.
TEST(SpoolerRefusingE2E, PrintCancelsAJobWhoseDocumentTheSpoolerRefused) {
  if (const std::string why = testing::cups_unavailable_reason(); !why.empty()) {
    GTEST_SKIP() << why;
  }
  // A request body larger than this is refused: the job is made, its document not.
  CupsServer server("LimitRequestBody 1000");
  std::string error;
  ASSERT_TRUE(server.start(&error)) << error;
  ByteSink sink;
  ASSERT_EQ(server.add_raw_queue(kQueue, sink.port()).exit_code, 0) << server.log();
  const ProgramResult r = run_program(
      IRA60_BINARY, {"--rate", "8.0", "--age", "30", "--print", "--printer", "cups-raw:Q"},
      {{"CUPS_SERVER", server.socket_path()}, {"HOME", server.directory()}});
  EXPECT_EQ(r.status, 1);
  // Only the beginning is compared, because the text after it gives the reason for the refusal.
  EXPECT_TRUE(
      r.err.starts_with("ira60: the report could not be printed (the spooler queue "
                        "\"Q\", the bytes unchanged): the spooler (" +
                        server.socket_path() + ") did not take the job: "))
      << r.err;
  const auto pending = server.client("lpstat", {"-W", "not-completed", "-o", kQueue});
  EXPECT_EQ(pending.output, "") << "the refused job was left in the queue";
  // lpstat counts cancelled jobs as completed, so a non-empty list proves that a job was made and
  // then withdrawn, which the empty list above could not show alone.
  const auto cancelled = server.client("lpstat", {"-W", "completed", "-o", kQueue});
  EXPECT_NE(cancelled.output, "") << "no job was made at all: the refusal was not tried";
  EXPECT_TRUE(sink.wait_for(1, 1s).empty()) << "nothing of the report was printed";
}

}  // namespace
}  // namespace ira::e2e
