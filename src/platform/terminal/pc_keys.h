#pragma once

#include <optional>

#include "platform/key_codes.h"

// The PC key codes the program sees, for keys a terminal reports by name.
namespace ira::platform::terminal {

// Keys that terminals send as escape sequences.
enum class NamedKey {
  kUp,
  kDown,
  kLeft,
  kRight,
  kHome,
  kEnd,
  kPgUp,
  kPgDn,
  kInsert,
  kDelete,
  kF1,
  kF2,
  kF3,
  kF4,
  kF5,
  kF6,
  kF7,
  kF8,
  kF9,
  kF10,
  kF11,
  kF12,
  kBackTab,  // Shift+Tab
  kCentre,   // the keypad's 5 without Num Lock
};

// Modifier bits, as in the terminals' modifier parameter (which is 1 + these).
inline constexpr unsigned kShift = 1;
inline constexpr unsigned kAlt = 2;
inline constexpr unsigned kCtrl = 4;
inline constexpr unsigned kMeta = 8;  // counted as Alt

// The PC code of a named key with modifiers. Like the PC keyboard, Alt wins
// over Ctrl and Ctrl over Shift; Shift alone leaves the movement keys as they are.
int pc_code(NamedKey key, unsigned modifiers);

// The PC code of Alt with an ASCII character (Alt+letter, Alt+digit, ...), or
// none when the PC has no such key. Letters of either case give the same code.
std::optional<int> alt_code(unsigned char ch);

}  // namespace ira::platform::terminal
