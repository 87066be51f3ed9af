#pragma once

// The clock of a program on a POSIX system: pass a MonotonicClock to the
// terminal and put it in the Platform as its clock.

#include <chrono>
#include <cstdint>

#include "platform/api.h"
#include "platform/platform.h"

IRA60_API_BEGIN
namespace ira::platform::posix {

// The system's monotonic clock (CLOCK_MONOTONIC), in hundredths of a second.
class MonotonicClock final : public Clock {
 public:
  // Hundredths of a second since an arbitrary start (the system's boot).
  std::int64_t now_cs() override;
  // Sleeps for the duration, resuming after signals until it has passed.
  void idle(std::chrono::nanoseconds duration) override;
};

}  // namespace ira::platform::posix
IRA60_API_END
