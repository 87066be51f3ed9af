#pragma once

#include <cstdint>

// The PC printer status byte and the values this layer reports when a printer is
// not ready. Bits: 7 not busy, 6 acknowledge, 5 out of paper, 4 selected,
// 3 I/O error, 2 and 1 unused, 0 time-out. Exactly 0x90 means ready.
namespace ira::platform {

inline constexpr std::uint8_t kPcNotBusy = 0x80;
inline constexpr std::uint8_t kPcAcknowledge = 0x40;
inline constexpr std::uint8_t kPcPaperOut = 0x20;
inline constexpr std::uint8_t kPcSelected = 0x10;
inline constexpr std::uint8_t kPcIoError = 0x08;
inline constexpr std::uint8_t kPcTimeOut = 0x01;

// Not busy and selected, with no error: the only status that means ready.
inline constexpr std::uint8_t kPcReady = kPcNotBusy | kPcSelected;  // 0x90
// Busy, off line, I/O error: nothing usable is there (a path that cannot be
// opened, a queue the spooler does not know, a device whose status cannot be read).
inline constexpr std::uint8_t kPcNoPrinter = kPcIoError;  // 0x08
// Time-out on top of that: the spooler did not answer in time.
inline constexpr std::uint8_t kPcNoAnswer = kPcIoError | kPcTimeOut;  // 0x09
// Not busy but off line: a queue that is stopped, like a printer switched off line.
inline constexpr std::uint8_t kPcOffLine = kPcNotBusy;  // 0x80
// Selected but in error: a queue that refuses jobs.
inline constexpr std::uint8_t kPcRefusing = kPcSelected | kPcIoError;  // 0x18

}  // namespace ira::platform
