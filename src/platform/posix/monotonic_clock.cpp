// The monotonic clock and its sleeps.
#include "platform/posix/monotonic_clock.h"

#include <cerrno>
#include <ctime>

namespace ira::platform::posix {

namespace {

constexpr std::int64_t kNanosPerSecond = 1'000'000'000;
constexpr std::int64_t kNanosPerCs = 10'000'000;

std::int64_t now_ns() {
  timespec ts{};
  clock_gettime(CLOCK_MONOTONIC, &ts);
  return static_cast<std::int64_t>(ts.tv_sec) * kNanosPerSecond + ts.tv_nsec;
}

}  // namespace

std::int64_t MonotonicClock::now_cs() {
  return now_ns() / kNanosPerCs;
}

void MonotonicClock::idle(std::chrono::nanoseconds duration) {
  if (duration.count() <= 0) return;
  // An absolute deadline, so that a sleep cut short by a signal resumes for the
  // rest only.
  const std::int64_t deadline = now_ns() + duration.count();
  const timespec until{static_cast<time_t>(deadline / kNanosPerSecond),
                       static_cast<long>(deadline % kNanosPerSecond)};
  while (clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &until, nullptr) == EINTR) {
  }
}

}  // namespace ira::platform::posix
