#pragma once

#include <cstdint>
#include <functional>
#include <optional>

#include "platform/terminal/key_decoder.h"

namespace ira::platform::terminal {

// Milliseconds on the steady clock, the time the keyboard stamps bytes with.
std::int64_t steady_ms();

// The terminal's keyboard: reads the bytes typed, times each as it arrives and
// decodes them to PC key codes.
class TerminalKeyboard {
 public:
  // What reading found.
  enum class Read {
    kBytes,  // bytes, or none yet
    kCtrlC,  // a Ctrl+C where it ends the program; nothing of that read is decoded
    kGone,   // end of file or an error: the terminal has gone
  };
  // What ended a wait.
  struct Wake {
    bool signal = false;  // a signal came first
    bool failed = false;  // the wait itself failed
    bool input = false;   // the keyboard has bytes (or has gone)
    bool watch = false;   // the watched descriptor is readable
  };

  // in_fd: the terminal, non-blocking reads or not; now_ms: the clock that
  // times each byte.
  TerminalKeyboard(int in_fd, KeyDecoder decoder, std::function<std::int64_t()> now_ms = steady_ms);

  int fd() const { return in_fd_; }
  // Reads what has come, one chunk; with ctrl_c_ends a Ctrl+C among the bytes
  // is reported instead of decoded.
  Read read(bool ctrl_c_ends);
  // The oldest decoded key, if any.
  std::optional<int> pop_key() { return decoder_.pop_key(); }
  // True when the last read took all there was and nothing waits to settle: a
  // look that may not wait would find nothing worth its system call.
  bool read_all_there_was() const { return drained_ && !decoder_.expiry_ms(); }
  // Forgets that the last read took all there was.
  void forget_last_read() { drained_ = false; }
  // Waits for input or for `watch_fd` (-1: none) as long as left_cs (none: as
  // long as it takes) and no longer than until a pending sequence settles.
  Wake wait(std::optional<std::int64_t> left_cs, int watch_fd) const;
  // Settles a pending sequence whose time is up.
  void expire() { decoder_.expire(now_ms_()); }

 private:
  int in_fd_;
  KeyDecoder decoder_;
  std::function<std::int64_t()> now_ms_;
  bool drained_ = false;  // the last read took all there was
};

}  // namespace ira::platform::terminal
