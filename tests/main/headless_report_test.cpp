// The report printed without a screen or a keyboard.
#include "main/headless_report.h"

#include <gtest/gtest.h>

#include "platform/virtual/virtual_platform.h"

namespace ira::main {
namespace {

TEST(HeadlessReport, PrinterFailureEndsTheReportWithoutWaitingForAKey) {
  platform::virt::FakePrinter printer;
  printer.fail_at(100, 1000);
  EXPECT_FALSE(print_report(Inputs{8.0, 30}, printer));
  EXPECT_EQ(printer.bytes().size(), 100u);

  platform::virt::FakePrinter working;
  EXPECT_TRUE(print_report(Inputs{8.0, 30}, working));
  EXPECT_TRUE(working.text().ends_with("****259,288.05 .\f\r")) << working.text();
}

}  // namespace
}  // namespace ira::main
