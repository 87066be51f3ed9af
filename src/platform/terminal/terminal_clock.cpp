/*
 * Spends a pause in ppoll instead of a plain sleep, so that typed bytes are read while it lasts.
 * The time left is worked out anew from a fixed end on each turn, so neither input nor an
 * interrupting signal lengthens the pause.
 */
#include "platform/terminal/terminal_clock.h"

#include <poll.h>
#include <signal.h>

#include <cerrno>
#include <ctime>

namespace ira::platform::terminal {

TerminalKeyboard::Read TerminalClock::pause(std::chrono::nanoseconds duration,
                                            TerminalKeyboard& keyboard, bool ctrl_c_ends) {
  const auto end = std::chrono::steady_clock::now() + duration;
  for (;;) {
    const auto left = end - std::chrono::steady_clock::now();
    if (left <= std::chrono::nanoseconds::zero()) return TerminalKeyboard::Read::kBytes;
    const auto seconds = std::chrono::duration_cast<std::chrono::seconds>(left);
    // With 1.25 s left this is 1 s and 250,000,000 ns; ppoll rejects a nanosecond part of a whole
    // second or more.
    const timespec wait{static_cast<time_t>(seconds.count()),
                        static_cast<long>((left - seconds).count())};
    pollfd input{keyboard.fd(), POLLIN, 0};
    const int ready = ::ppoll(&input, 1, &wait, nullptr);
    if (ready < 0 && errno != EINTR) {
      // No way to watch the keyboard: the time passes all the same.
      clock_.idle(left);
      return TerminalKeyboard::Read::kBytes;
    }
    if (ready > 0 && input.revents != 0) {
      if (const auto read = keyboard.read(ctrl_c_ends); read != TerminalKeyboard::Read::kBytes) {
        return read;
      }
    }
  }
}

}  // namespace ira::platform::terminal
