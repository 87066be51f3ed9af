#pragma once

#include <optional>

// The PC key codes the program sees, for keys a terminal reports by name.
namespace ira::platform::terminal {

// Codes of keys without a character of their own; other such keys have
// kScanCodeBase plus their PC keyboard scan code.
namespace key {
inline constexpr int kBackspace = 8;
inline constexpr int kTab = 9;
inline constexpr int kEnter = 13;
inline constexpr int kEscape = 27;
inline constexpr int kF1 = 28;  // F2 to F10 are -1 to -9
inline constexpr int kHome = 1;
inline constexpr int kEnd = 6;
inline constexpr int kUp = 5;
inline constexpr int kDown = 24;
inline constexpr int kLeft = 19;
inline constexpr int kRight = 4;
inline constexpr int kPgUp = 18;
inline constexpr int kPgDn = 3;
inline constexpr int kInsert = 22;
inline constexpr int kDelete = 7;
inline constexpr int kCtrlLeft = 26;
inline constexpr int kCtrlRight = 2;
inline constexpr int kCtrlHome = 29;
inline constexpr int kCtrlEnd = 23;
inline constexpr int kCtrlPgUp = 31;
inline constexpr int kCtrlPgDn = 30;
inline constexpr int kScanCodeBase = 256;
}  // namespace key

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
