// The receipt example, built against the installed screen library (consumer.sh),
// run under tmux as a user runs it: the box, the two-field form, the readiness
// check and the receipt printed into a file.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>

#include "temp_dir.h"
#include "tmux_session.h"

namespace {

using ira::testing::TempDir;
using ira::testing::TmuxSession;

std::string read_all(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// One run of the example under tmux, printing to `printer`: the message box, a
// name and an amount typed into the form, then the receipt printed and the screen
// cleared at the end.
void run_example(const std::string& program, const std::filesystem::path& printer) {
  TmuxSession::Options options;
  options.command = ira::testing::quote(program) + " " + ira::testing::quote(printer.string());
  TmuxSession s(options);
  ASSERT_TRUE(s.wait_for_text("A receipt in two fields:")) << s.tmux("capture-pane -p");
  EXPECT_TRUE(s.wait_for_text("the name, then the amount."));
  s.keys("Enter");
  ASSERT_TRUE(s.wait_for_text("Received from:"));
  s.type("Ada Lovelace");
  s.keys("Enter");
  s.type("1234.5");
  s.keys("Enter");
  ASSERT_TRUE(s.wait_for_text("Receipt printed.")) << s.tmux("capture-pane -p");
  s.keys("Enter");
  ASSERT_TRUE(s.wait_for_exit()) << s.tmux("capture-pane -p");
  EXPECT_EQ(s.exit_status(), 0);
}

// The example run once: what it printed is the receipt.
void print_one_receipt(const std::string& program) {
  TempDir dir;
  const std::filesystem::path printer = dir.path() / "receipt.txt";
  ASSERT_NO_FATAL_FAILURE(run_example(program, printer));
  EXPECT_EQ(read_all(printer),
            "\r\n          RECEIPT\r\n\r\n    Received from: Ada Lovelace        \r\n"
            "    Amount:        $ 1,234.50\f\r");
}

TEST(ReceiptExample, BuiltByFindPackagePrintsAReceipt) {
  print_one_receipt(IRA60_CONSUMER_DIR "/by-cmake/receipt");
}

TEST(ReceiptExample, BuiltByPkgConfigPrintsAReceipt) {
  print_one_receipt(IRA60_CONSUMER_DIR "/by-pkg-config/receipt");
}

}  // namespace
