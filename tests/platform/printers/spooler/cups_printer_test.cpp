// The spooler printer against a private CUPS server whose queues print to a
// loopback listener.
#include "platform/printers/spooler/cups_printer.h"

#include <cups/cups.h>

#include <chrono>
#include <cstdlib>
#include <future>
#include <memory>
#include <sstream>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "cups_jobs.h"
#include "cups_server.h"
#include "platform/printers/file/path_printer.h"
#include "platform/printers/printer_factory.h"

namespace ira::platform::printers {
namespace {

using namespace std::chrono_literals;
using testing::ByteSink;
using testing::CupsServer;
using Status = PrinterWrite::Status;
using SteadyClock = std::chrono::steady_clock;

// Far more than a query may take (about a second); only a guard against a hang.
constexpr auto kHangBound = 5s;

bool contains_text(const std::string& text, std::string_view part) {
  return text.find(part) != std::string::npos;
}

// The span borrows the text's storage and copies nothing, so the text has to outlive the call that
// receives the span.
std::span<const std::uint8_t> bytes_of(std::string_view text) {
  return {reinterpret_cast<const std::uint8_t*>(text.data()), text.size()};
}

// Every byte value, and the kind of text a report holds.
std::string sample_report() {
  std::string report = "\r\n\r\n          Your IRA at Age 60\r\n";
  // The counter is an int because an 8-bit one would wrap before reaching 256. The loop puts a NUL
  // and the control bytes into the middle of the report, so code that took it for a C string would
  // cut it short.
  for (int b = 0; b < 256; ++b) report += static_cast<char>(b);
  return report + "\r\n    At Age 25, $     2,000.00\f\r";
}

// Gives each test its own server with one queue, Q, that prints to sink_. Derived fixtures change
// the server's configuration through the two virtual hooks.
class CupsPrinterTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // A skip here leaves SetUp at once and the test body does not run, but TearDown still does. It
    // then finds server_ null and saved_home_ empty, and has to cope with both.
    if (const std::string why = testing::cups_unavailable_reason(); !why.empty()) {
      GTEST_SKIP() << why;
    }
    // The hooks are called from SetUp rather than from a constructor, where a derived fixture's
    // overrides would not be reached yet.
    server_ = std::make_unique<CupsServer>(extra_config(), extra_files());
    std::string error;
    ASSERT_TRUE(server_->start(&error)) << error;
    setenv("CUPS_SERVER", server_->socket_path().c_str(), 1);
    // No user default may come from the machine's own configuration.
    saved_home_ = std::getenv("HOME") != nullptr ? std::getenv("HOME") : "";
    setenv("HOME", server_->directory().c_str(), 1);
    unsetenv("LPDEST");
    unsetenv("PRINTER");
    cupsSetServer(nullptr);  // forget a server that libcups looked up before
    add_queue("Q", sink_);
  }

  // More lines for the server's cupsd.conf.
  virtual std::string extra_config() const { return ""; }
  virtual std::string extra_files() const { return ""; }

  void TearDown() override {
    // The server goes first, while sink_ still listens, since members are destroyed only after
    // TearDown.
    server_.reset();
    unsetenv("CUPS_SERVER");
    unsetenv("LPDEST");
    if (!saved_home_.empty()) setenv("HOME", saved_home_.c_str(), 1);
    cupsSetServer(nullptr);
  }

  // A failed ASSERT returns from this helper alone; the calling test goes on with the failure
  // recorded.
  void add_queue(const std::string& name, const ByteSink& sink) {
    const auto added = server_->add_raw_queue(name, sink.port());
    ASSERT_EQ(added.exit_code, 0) << added.output << server_->log();
  }

  void admin(const std::string& program, const std::string& queue) {
    const auto done = server_->client(program, {queue});
    ASSERT_EQ(done.exit_code, 0) << program << ": " << done.output;
  }

  // The ids of the jobs the queue has ever had, finished or not.
  std::vector<int> jobs_of(const std::string& queue) {
    // Without "-W all", lpstat leaves out completed jobs, and a job that has already printed would
    // not be counted.
    const auto listed = server_->client("lpstat", {"-W", "all", "-o", queue});
    std::istringstream lines(listed.output);
    std::vector<int> jobs;
    for (std::string line; std::getline(lines, line);) {
      // For queue Q, a line starting "Q-12 " is read from offset 2, and atoi stops at the space,
      // giving 12. The dash in the prefix keeps the jobs of a queue named Q2 out of Q's list.
      if (line.starts_with(queue + "-")) jobs.push_back(std::atoi(line.c_str() + queue.size() + 1));
    }
    return jobs;
  }

  // Hands the report to the printer as one job, in a few writes.
  static bool print(Printer& printer, std::string_view report) {
    printer.begin_job();
    // The 323 bytes of sample_report() go out as 100, 100, 100 and 23, because substr() shortens
    // the last part. An empty report makes no write at all.
    for (std::size_t at = 0; at < report.size(); at += 100) {
      const auto part = report.substr(at, 100);
      const PrinterWrite result = printer.write(bytes_of(part));
      // Writes have to succeed even when the queue refuses jobs or the server is down: the bytes
      // are only collected here, and the spooler's answer shows in what end_job() returns.
      EXPECT_EQ(result.status, Status::kOk);
      EXPECT_EQ(result.written, part.size());
    }
    return printer.end_job();
  }

  std::unique_ptr<CupsServer> server_;
  ByteSink sink_;
  std::string saved_home_;
};

TEST_F(CupsPrinterTest, RawQueueGetsTheBytesUnchangedAsOneJob) {
  const auto printer = make_printer("cups-raw:Q");
  EXPECT_EQ(printer->status(), 0x90);
  const std::string report = sample_report();
  EXPECT_TRUE(print(*printer, report));
  EXPECT_TRUE(printer->end_job()) << "nothing is left to submit";

  const std::vector<std::string> received = sink_.wait_for(1);
  ASSERT_EQ(received.size(), 1u) << server_->log();
  // Comparing inside EXPECT_TRUE makes a mismatch print a size instead of the report's raw control
  // bytes.
  EXPECT_TRUE(received[0] == report) << "received " << received[0].size() << " bytes";
  const std::vector<int> jobs = jobs_of("Q");
  ASSERT_EQ(jobs.size(), 1u);
  EXPECT_EQ(testing::document_format(jobs[0]), "application/vnd.cups-raw");
}

// Checks the job's format and that something arrived; unlike the raw test, it does not compare the
// bytes.
TEST_F(CupsPrinterTest, PlainTextJobIsDelivered) {
  const auto printer = make_printer("cups:Q");
  EXPECT_EQ(printer->status(), 0x90);
  EXPECT_TRUE(print(*printer, "          Your IRA at Age 60\r\n\f\r"));
  const std::vector<std::string> received = sink_.wait_for(1);
  ASSERT_EQ(received.size(), 1u) << server_->log();
  EXPECT_FALSE(received[0].empty());
  const std::vector<int> jobs = jobs_of("Q");
  ASSERT_EQ(jobs.size(), 1u);
  EXPECT_EQ(testing::document_format(jobs[0]), "text/plain");
}

// A disabled queue still accepts jobs but does not print them, while a rejecting queue prints what
// it has but accepts nothing new. Either state alone must make the printer not ready, and the same
// printer object must notice each change.
TEST_F(CupsPrinterTest, StoppedOrRefusingQueueIsNotReadyUntilReleased) {
  struct Case {
    const char* hold;
    const char* release;
  };
  const auto printer = make_printer("cups-raw:Q");
  for (const Case& c : {Case{"cupsdisable", "cupsenable"}, Case{"cupsreject", "cupsaccept"}}) {
    SCOPED_TRACE(c.hold);
    admin(c.hold, "Q");
    EXPECT_NE(printer->status(), 0x90);
    admin(c.release, "Q");
    EXPECT_EQ(printer->status(), 0x90);
  }
}

TEST_F(CupsPrinterTest, RefusedJobIsSubmittedAgainWholeAndPrintedOnce) {
  const auto printer = make_printer("cups-raw:Q");
  admin("cupsreject", "Q");
  const std::string report = sample_report();
  EXPECT_FALSE(print(*printer, report));
  admin("cupsaccept", "Q");
  // No begin_job() or write() comes before this call, so the report must have been kept whole
  // since the refusal. The next call must find nothing left to send.
  EXPECT_TRUE(printer->end_job());
  EXPECT_TRUE(printer->end_job());
  printer->begin_job();  // a job without bytes submits nothing
  EXPECT_TRUE(printer->end_job());

  const std::vector<std::string> received = sink_.wait_for(1);
  ASSERT_EQ(received.size(), 1u) << server_->log();
  EXPECT_TRUE(received[0] == report);
  // Counting jobs on the server also catches a second copy that has not reached the listener yet.
  EXPECT_EQ(jobs_of("Q").size(), 1u);
}

TEST_F(CupsPrinterTest, JobGivenUpAfterAFailureIsNotSubmittedAtTheEnd) {
  admin("cupsreject", "Q");
  {
    const auto printer = make_printer("cups-raw:Q");
    EXPECT_FALSE(print(*printer, "refused, and the user answered N"));
    // The queue accepts again before the printer is destroyed, so a submission from the destructor
    // would succeed and show up in the list below.
    admin("cupsaccept", "Q");
  }
  EXPECT_TRUE(jobs_of("Q").empty());
}

TEST_F(CupsPrinterTest, UnknownQueueIsNotReadyAndTakesNoJob) {
  const auto printer = make_printer("cups-raw:NoSuchQueue");
  EXPECT_EQ(printer->status(), 0x08);
  // The writes inside print() still succeed for an unknown queue; the refusal comes from
  // end_job().
  EXPECT_FALSE(print(*printer, "x"));
}

TEST_F(CupsPrinterTest, DefaultDestinationServesTheUnsetAndCupsValues) {
  // No default destination: the parallel port, which this machine does not have.
  const auto without_default = make_printer("");
  EXPECT_EQ(without_default->status(), 0x08);

  const auto made_default = server_->client("lpadmin", {"-d", "Q"});
  ASSERT_EQ(made_default.exit_code, 0) << made_default.output;
  std::size_t jobs = 0;
  for (const char* value : {"", "cups", "cups-raw"}) {
    SCOPED_TRACE(std::string("IRA60_PRINTER=") + value);
    const auto printer = make_printer(value);
    EXPECT_EQ(printer->status(), 0x90);
    EXPECT_TRUE(print(*printer, std::string("report for ") + value));
    // The sink keeps the reports of earlier rounds, so the expected count grows from 1 to 3 over
    // the loop.
    EXPECT_EQ(sink_.wait_for(++jobs).size(), jobs);
  }

  // LPDEST names the user's default over the server's.
  ByteSink other;
  add_queue("Other", other);
  setenv("LPDEST", "Other", 1);
  const auto printer = make_printer("cups-raw");
  EXPECT_TRUE(print(*printer, "to the other queue"));
  const std::vector<std::string> received = other.wait_for(1);
  ASSERT_EQ(received.size(), 1u);
  EXPECT_EQ(received[0], "to the other queue");
}

TEST_F(CupsPrinterTest, JobStillOpenAtTheEndIsSubmitted) {
  {
    // Leaving this block destroys the printer with its job open and end_job() not called, so the
    // destructor has to submit it. A job whose submission has already failed is dropped instead,
    // as JobGivenUpAfterAFailureIsNotSubmittedAtTheEnd checks.
    const auto printer = make_printer("cups-raw:Q");
    printer->begin_job();
    printer->write(bytes_of("the report, its eject not yet sent"));
  }
  const std::vector<std::string> received = sink_.wait_for(1);
  ASSERT_EQ(received.size(), 1u) << server_->log();
  EXPECT_EQ(received[0], "the report, its eject not yet sent");
}

TEST_F(CupsPrinterTest, StoppedServerIsNotReadyAndTheJobGoesOutWhenItIsBack) {
  const auto printer = make_printer("cups-raw:Q");
  ASSERT_EQ(printer->status(), 0x90);
  server_->stop();

  const auto start = SteadyClock::now();
  EXPECT_NE(printer->status(), 0x90);
  EXPECT_FALSE(print(*printer, sample_report()));
  // Two calls are timed together, the status query and the submission, hence twice the bound: 10
  // seconds.
  EXPECT_LT(SteadyClock::now() - start, 2 * kHangBound);

  std::string error;
  ASSERT_TRUE(server_->start(&error)) << error;
  EXPECT_EQ(printer->status(), 0x90);
  // Submits the report kept from the failed attempt, through the same printer object and without
  // writing it again.
  EXPECT_TRUE(printer->end_job());
  const std::vector<std::string> received = sink_.wait_for(1);
  ASSERT_EQ(received.size(), 1u) << server_->log();
  EXPECT_TRUE(received[0] == sample_report());
  EXPECT_EQ(jobs_of("Q").size(), 1u);
}

TEST_F(CupsPrinterTest, ServerThatAnswersNothingIsNotReadyWithoutHanging) {
  const auto printer = make_printer("cups-raw:Q");
  ASSERT_EQ(printer->status(), 0x90);
  server_->freeze();
  // The async policy is needed: a deferred task would not start until get(), and wait_for() would
  // then report it as deferred, not ready.
  auto query = std::async(std::launch::async, [&printer] { return printer->status(); });
  const bool in_time = query.wait_for(kHangBound) == std::future_status::ready;
  server_->thaw();  // a query still waiting gets its answer now, and the test goes on
  const std::uint8_t status = query.get();
  EXPECT_TRUE(in_time) << "the status query waited for a server that answers nothing";
  EXPECT_NE(status, 0x90);
}

TEST_F(CupsPrinterTest, SpoolerFrozenInMidUploadFailsTheJobAndTheRetryPrintsItOnce) {
  // The whole spooler stops once the report's second half is on its way.
  testing::SpoolerProxy proxy(server_->socket_path(), "SECOND HALF", [this] { server_->freeze(); });
  setenv("CUPS_SERVER", proxy.socket_path().c_str(), 1);
  cupsSetServer(nullptr);
  const auto printer = make_printer("cups-raw:Q");
  ASSERT_EQ(printer->status(), 0x90);
  const std::string report =
      sample_report() + "SECOND HALF" + std::string(std::size_t{64} * 1024, 'x');
  const auto start = SteadyClock::now();
  EXPECT_FALSE(print(*printer, report)) << "a job the spooler did not confirm is not printed";
  EXPECT_LT(SteadyClock::now() - start, 2 * kHangBound);
  EXPECT_TRUE(proxy.held());
  EXPECT_EQ(printer->not_ready_reason(),
            "the spooler (" + proxy.socket_path() +
                ") did not answer the upload of the job within 5 s; the job it holds could not "
                "be cancelled yet");

  server_->thaw();
  proxy.release();
  // The spooler learns that the first upload broke off before the retry asks it
  // to cancel that job, as when the connection of the killed upload closes.
  for (const auto until = SteadyClock::now() + kHangBound;
       !proxy.drained() && SteadyClock::now() < until;)
    std::this_thread::sleep_for(10ms);
  ASSERT_TRUE(proxy.drained());
  EXPECT_TRUE(printer->end_job()) << "the retry, once the spooler answers again";
  const std::vector<std::string> received = sink_.wait_for(2, 3s);
  ASSERT_EQ(received.size(), 1u) << server_->log();
  EXPECT_TRUE(received[0] == report) << "received " << received[0].size() << " bytes";
  EXPECT_EQ(jobs_of("Q").size(), 2u) << "the first try's job and the retry's";
  // The spooler settles the cancelled job once the held upload has ended; a
  // loaded machine may take a while, a job left behind never goes.
  std::string waiting;
  for (const auto until = SteadyClock::now() + 4 * kHangBound; SteadyClock::now() < until;) {
    waiting = server_->client("lpstat", {"-W", "not-completed", "-o", "Q"}).output;
    if (waiting.empty()) break;
    std::this_thread::sleep_for(50ms);
  }
  EXPECT_EQ(waiting, "") << "the first try's job was left in the queue";
}

TEST_F(CupsPrinterTest, QueuePrintingAJobIsReady) {
  sink_.freeze();  // the printer takes nothing: the queue goes on printing its job
  const auto printer = make_printer("cups-raw:Q");
  ASSERT_TRUE(print(*printer, sample_report()));
  const auto deadline = SteadyClock::now() + 10s;
  bool printing = false;
  while (!printing && SteadyClock::now() < deadline) {
    printing = contains_text(server_->client("lpstat", {"-p", "Q"}).output, "now printing");
    if (!printing) std::this_thread::sleep_for(50ms);
  }
  setenv("CUPS_SERVER", server_->socket_path().c_str(), 1);
  ASSERT_TRUE(printing) << server_->client("lpstat", {"-p", "Q"}).output;
  EXPECT_EQ(printer->status(), 0x90) << printer->not_ready_reason();
  sink_.thaw();
}

// A server that takes no request larger than 4 kB: a job is created, and its
// document is refused on the way.
class SmallRequestsTest : public CupsPrinterTest {
 protected:
  std::string extra_config() const override { return "MaxRequestSize 4096\n"; }
};

TEST_F(SmallRequestsTest, JobWhoseDocumentDidNotArriveWholeIsCancelled) {
  const auto printer = make_printer("cups-raw:Q");
  EXPECT_EQ(printer->status(), 0x90);
  EXPECT_FALSE(print(*printer, std::string(std::size_t{64} * 1024, 'x')));
  ASSERT_EQ(jobs_of("Q").size(), 1u) << "the job was created" << server_->log();
  const auto waiting = server_->client("lpstat", {"-W", "not-completed", "-o", "Q"});
  EXPECT_EQ(waiting.output, "") << "a job left waiting for the rest of its document";
}

// A queue whose jobs need a user name and password (no peer credentials).
class AuthenticatingQueueTest : public CupsPrinterTest {
 protected:
  std::string extra_config() const override {
    // Only creating a job and sending its document need a login. The second Limit leaves other
    // operations open, so the printer can still report ready before the job is refused.
    return "<Policy authenticated>\n"
           "  <Limit Create-Job Print-Job Send-Document>\n"
           "    AuthType Basic\n    Require valid-user\n    Order deny,allow\n"
           "  </Limit>\n"
           "  <Limit All>\n    Order deny,allow\n  </Limit>\n"
           "</Policy>\n";
  }
  // With peer credentials on, a local client could be authenticated over the socket without a
  // password, and the case under test would not arise.
  std::string extra_files() const override { return "PeerCred off\n"; }
};

TEST_F(AuthenticatingQueueTest, SpoolerIsNeverAskedForAPassword) {
  // Q was added in SetUp without this policy, so it is attached here, before the printer is made.
  const auto set = server_->client("lpadmin", {"-p", "Q", "-o", "printer-op-policy=authenticated"});
  ASSERT_EQ(set.exit_code, 0) << set.output;
  // What libcups would call to ask the user; the printer must put its own in place.
  int asked = 0;
  cupsSetPasswordCB2(
      [](const char*, http_t*, const char*, const char*, void* count) -> const char* {
        ++*static_cast<int*>(count);
        return nullptr;
      },
      &asked);
  const auto printer = make_printer("cups-raw:Q");
  EXPECT_EQ(printer->status(), 0x90);
  EXPECT_FALSE(print(*printer, "a job that needs a password"));
  // Removes the callback while the counter it points to still exists.
  cupsSetPasswordCB2(nullptr, nullptr);
  EXPECT_EQ(asked, 0);
  EXPECT_TRUE(jobs_of("Q").empty()) << server_->log();
}

}  // namespace
}  // namespace ira::platform::printers
