// A printer made in a module, driven from the program through the C operations:
// every call and every result arrives as the printer gave it.
#include "platform/printers/module/printer_abi.h"

#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <vector>

namespace ira::platform::printers {
namespace {

// Gives scripted answers and records what it was asked.
class ScriptedPrinter final : public Printer {
 public:
  // Kept outside the printer so that the test can still read it after the printer is destroyed.
  struct Log {
    std::vector<std::string> calls;
    bool destroyed = false;
  };
  // Holds the log by reference, so the log must outlive the printer.
  ScriptedPrinter(Log& log, std::string reason) : log_(log), reason_(std::move(reason)) {}
  ~ScriptedPrinter() override { log_.destroyed = true; }

  std::uint8_t status() override {
    log_.calls.push_back("status");
    return 0x18;
  }
  void begin_job() override { log_.calls.push_back("begin"); }
  PrinterWrite write(std::span<const std::uint8_t> bytes) override {
    log_.calls.push_back("write " + std::string(bytes.begin(), bytes.end()));
    // "ok..." is taken whole, "again..." in part, anything else fails.
    if (bytes.size() >= 2 && bytes[0] == 'o') return {bytes.size(), PrinterWrite::Status::kOk};
    // A partial write: "again" offers 5 bytes and 2 are reported taken, so the count differs from
    // both zero and the full size.
    if (bytes.size() >= 2 && bytes[0] == 'a') return {2, PrinterWrite::Status::kAgain};
    return {1, PrinterWrite::Status::kFailed};
  }
  bool end_job() override {
    log_.calls.push_back("end");
    // False, because a result that got lost on the way and came back as true would then show.
    return false;
  }
  std::string not_ready_reason() override { return reason_; }
  std::string note() override { return "note: " + reason_; }

 private:
  Log& log_;
  std::string reason_;
};

// The span points into the given string and owns nothing. A temporary made in the call lives until
// the full expression ends, long enough for one write.
std::span<const std::uint8_t> bytes_of(const std::string& text) {
  return {reinterpret_cast<const std::uint8_t*>(text.data()), text.size()};
}

TEST(PrinterAbi, EveryCallAndResultCrossesUnchanged) {
  ScriptedPrinter::Log log;
  const std::string reason(700, 'r');  // longer than any fixed buffer would hold
  {
    // The raw printer is handed over here and not deleted by the test; the block's end destroys
    // the adapter, and the printer must go with it.
    const auto printer =
        adopt_module_printer(printer_ops(), printer_handle(new ScriptedPrinter(log, reason)));
    ASSERT_NE(printer, nullptr);
    EXPECT_EQ(printer->status(), 0x18);
    printer->begin_job();
    const PrinterWrite ok = printer->write(bytes_of("ok line"));
    EXPECT_EQ(ok.written, 7u);
    EXPECT_EQ(ok.status, PrinterWrite::Status::kOk);
    const PrinterWrite again = printer->write(bytes_of("again"));
    EXPECT_EQ(again.written, 2u);
    EXPECT_EQ(again.status, PrinterWrite::Status::kAgain);
    // One byte is too short for either scripted prefix, so this takes the failing branch, which
    // still reports 1 byte written.
    const PrinterWrite failed = printer->write(bytes_of("x"));
    EXPECT_EQ(failed.written, 1u);
    EXPECT_EQ(failed.status, PrinterWrite::Status::kFailed);
    EXPECT_FALSE(printer->end_job());
    EXPECT_EQ(printer->not_ready_reason(), reason);
    EXPECT_EQ(printer->note(), "note: " + reason);
    EXPECT_FALSE(log.destroyed);
  }
  EXPECT_TRUE(log.destroyed) << "the module's printer is destroyed with its adapter";
  // Writes are logged as offered, so "again" appears whole although 2 bytes were taken. Asking for
  // the reason and the note leaves no entry.
  EXPECT_EQ(log.calls, (std::vector<std::string>{"status", "begin", "write ok line", "write again",
                                                 "write x", "end"}));
}

// Ends every job with the given answer.
class JobEndPrinter final : public Printer {
 public:
  explicit JobEndPrinter(JobEnd end) : end_(end) {}
  std::uint8_t status() override { return 0x90; }
  PrinterWrite write(std::span<const std::uint8_t> bytes) override {
    return {bytes.size(), PrinterWrite::Status::kOk};
  }
  // The wait is ignored, so the answer comes at once and the test does not depend on timing.
  JobEnd end_job_within(std::chrono::milliseconds) override { return end_; }

 private:
  JobEnd end_;
};

// Three outcomes need more than the true or false of end_job, so each value is sent across on its
// own, with a fresh printer per case.
TEST(PrinterAbi, EveryEndOfAJobCrossesUnchanged) {
  struct Case {
    const char* name;
    JobEnd end;
  };
  for (const Case& c : {Case{"done", JobEnd::kDone}, Case{"working", JobEnd::kWorking},
                        Case{"failed", JobEnd::kFailed}}) {
    const auto printer =
        adopt_module_printer(printer_ops(), printer_handle(new JobEndPrinter(c.end)));
    EXPECT_EQ(printer->end_job_within(std::chrono::milliseconds(1)), c.end) << c.name;
  }
}

// A null handle must give a null adapter, whether or not the operations are there.
TEST(PrinterAbi, NoPrinterFromTheModuleGivesNone) {
  EXPECT_EQ(adopt_module_printer(printer_ops(), nullptr), nullptr);
  EXPECT_EQ(adopt_module_printer(nullptr, nullptr), nullptr);
}

}  // namespace
}  // namespace ira::platform::printers
