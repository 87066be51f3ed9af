#include "platform/virtual/virtual_platform.h"

#include <gtest/gtest.h>

namespace ira::platform::virt {
namespace {

TEST(VirtualKeyboard, PollsTakeOnlyKeysTypedWhileBusy) {
  VirtualClock clock;
  VirtualKeyboard kb(clock);
  kb.key('a').key('b', /*while_busy=*/true);
  // A deadline of now is a poll. It leaves 'a' in the script, and 'b' is polled successfully only
  // after a wait without a deadline has taken 'a'.
  EXPECT_EQ(kb.next_key(clock.now_cs()), std::nullopt);
  EXPECT_EQ(kb.next_key(std::nullopt), 'a');
  EXPECT_EQ(kb.next_key(clock.now_cs()), 'b');
  EXPECT_THROW(kb.next_key(std::nullopt), ScriptEnd);
}

TEST(VirtualKeyboard, IdleStepsMoveTheClockUpToTheDeadline) {
  VirtualClock clock;
  VirtualKeyboard kb(clock);
  kb.idle(300).key('k');
  // The wait uses up 100 of the 300 idle steps; the next one finishes the remaining 200 before 'k'
  // comes.
  EXPECT_EQ(kb.next_key(100), std::nullopt);
  EXPECT_EQ(clock.now_cs(), 100);
  EXPECT_EQ(kb.next_key(std::nullopt), 'k');
  EXPECT_EQ(clock.now_cs(), 300);
  EXPECT_EQ(kb.next_key(500), std::nullopt);  // script over: a timed wait runs out
  EXPECT_EQ(clock.now_cs(), 500);
}

TEST(FakePrinter, FailsAtTheChosenByteAndThenTakesTheRest) {
  FakePrinter p;
  p.fail_at(3);
  const std::uint8_t bytes[] = {'a', 'b', 'c', 'd', 'e'};
  auto r = p.write(bytes);
  EXPECT_EQ(r.status, PrinterWrite::Status::kFailed);
  EXPECT_EQ(r.written, 3u);
  // The failure happens once: resuming after the three bytes taken completes the text without loss
  // or repetition.
  r = p.write(std::span(bytes).subspan(3));
  EXPECT_EQ(r.status, PrinterWrite::Status::kOk);
  EXPECT_EQ(p.text(), "abcde");
}

TEST(MemoryFiles, ResultsComeInOrderAndTheLastRepeats) {
  MemoryFiles f;
  f.put_results("X", {ReadResult{13}, ReadResult{std::vector<std::uint8_t>{1}}});
  EXPECT_TRUE(f.exists("X"));
  EXPECT_FALSE(f.exists("Y"));
  EXPECT_EQ(std::get<int>(f.read_all("X", 100)), 13);
  EXPECT_EQ(std::get<0>(f.read_all("X", 100)).size(), 1u);
  EXPECT_EQ(std::get<0>(f.read_all("X", 100)).size(), 1u);
}

}  // namespace
}  // namespace ira::platform::virt
