#pragma once

#include <chrono>
#include <cstdint>

#include "platform/platform.h"
#include "platform/terminal/terminal_keyboard.h"

namespace ira::platform::terminal {

// The terminal as the clock of animation pauses: the monotonic clock's time,
// and pauses during which the keyboard keeps reading, so that every byte is
// timed as it arrives (an Escape typed during an animation stays an Escape
// instead of joining the next key).
class TerminalClock {
 public:
  // clock: the monotonic clock whose now_cs() deadlines refer to.
  explicit TerminalClock(Clock& clock) : clock_(clock) {}

  std::int64_t now_cs() { return clock_.now_cs(); }
  // Lets `duration` pass, reading `keyboard` whenever bytes come; returns at
  // once what a read found when it was not plain bytes.
  TerminalKeyboard::Read pause(std::chrono::nanoseconds duration, TerminalKeyboard& keyboard,
                               bool ctrl_c_ends);

 private:
  Clock& clock_;
};

}  // namespace ira::platform::terminal
