// A printer that is not ready, of every kind: the readiness box stands in the
// middle of the screen, Escape gives up printing and a new pass begins with the old
// values, and nothing was created or printed on the way.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <memory>
#include <ostream>
#include <string>
#include <thread>
#include <vector>

#include "cups_server.h"
#include "e2e_support.h"
#include "tmux_session.h"

namespace ira::e2e {
namespace {

using namespace std::chrono_literals;

struct NotReadyCase {
  const char* name;
  std::string printer;   // IRA60_PRINTER
  bool stopped_spooler;  // the printer is a queue of a private spooler, stopped before P
  std::string absent;    // a directory that must still not exist afterwards ("": none)
  std::string age;       // typed in the new pass; empty keeps the age offered
  std::string total;     // the new pass's total
};

void PrintTo(const NotReadyCase& c, std::ostream* out) {
  *out << c.name;
}

std::vector<NotReadyCase> not_ready_cases() {
  std::vector<NotReadyCase> cases = {
      {"PathInMissingDirectory", "/nonexistent-dir/x", false, "/nonexistent-dir", "40",
       "****102,475.92"},
  };
#ifdef IRA60_HAVE_PDF
  cases.push_back({"PdfInMissingDirectory", "pdf:/nonexistent-ira60-dir/report.pdf", false,
                   "/nonexistent-ira60-dir", "30", "****259,288.05"});
#endif
#ifdef IRA60_HAVE_CUPS
  // The age field still offers 30: no report ran (one would have left 60 there).
  cases.push_back({"StoppedSpooler", "cups-raw:ira60_held", true, "", "", "****259,288.05"});
#endif
  return cases;
}

class NotReadyE2E : public ::testing::TestWithParam<NotReadyCase> {};

TEST_P(NotReadyE2E, ShowsTheReadinessBoxAndEscapeGivesUp) {
  const NotReadyCase& c = GetParam();
  TmuxSession::Options options = printer_options(c.printer);
  std::unique_ptr<testing::CupsServer> server;
  std::unique_ptr<testing::ByteSink> sink;  // the printer behind the queue
  if (c.stopped_spooler) {
    if (const std::string why = testing::cups_unavailable_reason(); !why.empty()) {
      GTEST_SKIP() << why;
    }
    sink = std::make_unique<testing::ByteSink>();
    server = std::make_unique<testing::CupsServer>();
    std::string error;
    ASSERT_TRUE(server->start(&error)) << error;
    const auto added = server->add_raw_queue("ira60_held", sink->port());
    ASSERT_EQ(added.exit_code, 0) << added.output << server->log();
    // This test's server only; HOME holds no lpoptions of the machine's user.
    options.env["CUPS_SERVER"] = server->socket_path();
    options.env["HOME"] = server->directory();
  }
  TmuxSession s(options);
  ASSERT_TRUE(enter_worked_example(s)) << screen_dump(s);
  if (server) server->stop();
  s.type("p");
  // A spooler's readiness query gives up after about a second; the bound guards a hang.
  ASSERT_TRUE(s.wait_until([&] { return readiness_box_shown(s); }, 10s)) << screen_dump(s);

  s.keys("Escape");
  ASSERT_TRUE(s.wait_until([&] { return !contains(s.row(9), "Printer apparantly"); }))
      << screen_dump(s);
  // A new pass: the contribution field is edited again with the old values.
  EXPECT_TRUE(s.wait_until([&] { return s.format("#{cursor_y}") == "6"; })) << screen_dump(s);
  EXPECT_TRUE(contains(s.row(6), "Assuming That $  2,000")) << s.row(6);
  // Printing to a printer that is not there would have brought the printer-failure prompt.
  EXPECT_TRUE(blank(s.row(0))) << s.row(0);
  if (!c.absent.empty()) {
    EXPECT_FALSE(std::filesystem::exists(c.absent)) << c.absent << " was created";
  }
  // Three escape timeouts: the terminal input takes Escape alone.
  std::this_thread::sleep_for(300ms);
  s.keys("Enter");
  s.keys("Enter");
  if (c.age.empty())
    s.keys("Enter");
  else
    s.type(c.age);
  ASSERT_TRUE(s.wait_for_text("Total Value of IRA at Age 60: $ " + c.total)) << screen_dump(s);
  exit_from_final_choice(s);
}

INSTANTIATE_TEST_SUITE_P(PrinterKinds, NotReadyE2E, ::testing::ValuesIn(not_ready_cases()),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace ira::e2e
