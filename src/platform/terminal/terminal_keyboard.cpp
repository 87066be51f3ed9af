/*
 * Feeds the bytes of one descriptor to the key decoder, where finished keys stay until pop_key()
 * takes them, and works out how long a caller may sleep between reads. An unfinished sequence ties
 * the two together: wait() ends early when one falls due but settles nothing itself, so expire()
 * has to follow. Byte times and expiry are measured on the same injected clock.
 */
#include "platform/terminal/terminal_keyboard.h"

#include <poll.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <climits>
#include <cstring>
#include <utility>

namespace ira::platform::terminal {
namespace {

constexpr std::size_t kReadChunk = 256;
constexpr char kCtrlC = 0x03;

// How long a wait for input may last, in milliseconds (-1: as long as it takes):
// until the deadline, `left_cs` from now, when there is one, and no longer than
// until the decoder's unfinished sequence settles, `settle_ms` from now, if it has one.
int wait_ms(std::optional<std::int64_t> left_cs, std::optional<std::int64_t> settle_ms) {
  const auto bounded = [](std::int64_t ms) {
    // A deadline already past gives 0, a poll that returns at once; a negative number would make
    // poll() wait without end.
    return static_cast<int>(std::clamp<std::int64_t>(ms, 0, INT_MAX));
  };
  if (!settle_ms) return left_cs ? bounded(*left_cs * 10) : -1;
  // With 5 hundredths left and 30 ms to settle, the wait is min(50, 30) = 30 ms.
  return left_cs ? std::min(bounded(*left_cs * 10), bounded(*settle_ms)) : bounded(*settle_ms);
}

}  // namespace

std::int64_t steady_ms() {
  return std::chrono::duration_cast<std::chrono::milliseconds>(
             std::chrono::steady_clock::now().time_since_epoch())
      .count();
}

TerminalKeyboard::TerminalKeyboard(int in_fd, KeyDecoder decoder,
                                   std::function<std::int64_t()> now_ms)
    : in_fd_(in_fd), decoder_(std::move(decoder)), now_ms_(std::move(now_ms)) {}

TerminalKeyboard::Read TerminalKeyboard::read(bool ctrl_c_ends) {
  std::uint8_t buffer[kReadChunk];
  for (;;) {
    const ssize_t n = ::read(in_fd_, buffer, sizeof buffer);
    if (n > 0) {
      if (ctrl_c_ends && std::memchr(buffer, kCtrlC, static_cast<std::size_t>(n))) {
        return Read::kCtrlC;
      }
      const std::int64_t now = now_ms_();
      for (ssize_t i = 0; i < n; ++i) decoder_.feed(buffer[i], now);
      // A full buffer may have left more behind, so a read of 256 bytes does not count as drained.
      drained_ = n < static_cast<ssize_t>(sizeof buffer);
      return Read::kBytes;
    }
    if (n < 0 && errno == EINTR) continue;
    if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) return Read::kBytes;
    return Read::kGone;
  }
}

TerminalKeyboard::Wake TerminalKeyboard::wait(std::optional<std::int64_t> left_cs,
                                              int watch_fd) const {
  std::optional<std::int64_t> settle_ms;
  if (const auto expiry = decoder_.expiry_ms()) settle_ms = *expiry - now_ms_();
  pollfd fds[2] = {{in_fd_, POLLIN, 0}, {watch_fd, POLLIN, 0}};
  const int ready = ::poll(fds, watch_fd >= 0 ? 2 : 1, wait_ms(left_cs, settle_ms));
  Wake wake;
  if (ready < 0) {
    wake.signal = errno == EINTR;
    wake.failed = !wake.signal;
    return wake;
  }
  // Hang-ups and errors count as events too, so a following read() can report kGone. After a
  // timeout every flag stays false.
  wake.watch = ready > 0 && fds[1].revents != 0;
  wake.input = fds[0].revents != 0;
  return wake;
}

}  // namespace ira::platform::terminal
