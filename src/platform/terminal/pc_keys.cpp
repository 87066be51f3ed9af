#include "platform/terminal/pc_keys.h"

#include <array>
#include <cstdint>
#include <string_view>

namespace ira::platform::terminal {
namespace {

constexpr int scan(int code) {
  return key::kScanBase + code;
}

struct KeyCodes {
  int plain, shift, ctrl, alt;
};

// By NamedKey order. F2 to F10 follow the rule -(n - 1), with Shift, Ctrl and
// Alt 10, 20 and 30 lower; F1 has its own plain code.
constexpr std::array<KeyCodes, 24> kKeyCodes = {{
    {key::kUp, key::kUp, scan(0x8D), scan(0x98)},
    {key::kDown, key::kDown, scan(0x91), scan(0xA0)},
    {key::kLeft, key::kLeft, key::kCtrlLeft, scan(0x9B)},
    {key::kRight, key::kRight, key::kCtrlRight, scan(0x9D)},
    {key::kHome, key::kHome, key::kCtrlHome, scan(0x97)},
    {key::kEnd, key::kEnd, key::kCtrlEnd, scan(0x9F)},
    {key::kPgUp, key::kPgUp, key::kCtrlPgUp, scan(0x99)},
    {key::kPgDn, key::kPgDn, key::kCtrlPgDn, scan(0xA1)},
    {key::kInsert, key::kInsert, scan(0x92), scan(0xA2)},
    {key::kDelete, key::kDelete, scan(0x93), scan(0xA3)},
    {key::kF1, -10, -20, -30},
    {-1, -11, -21, -31},
    {-2, -12, -22, -32},
    {-3, -13, -23, -33},
    {-4, -14, -24, -34},
    {-5, -15, -25, -35},
    {-6, -16, -26, -36},
    {-7, -17, -27, -37},
    {-8, -18, -28, -38},
    {-9, -19, -29, -39},
    {scan(0x85), scan(0x87), scan(0x89), scan(0x8B)},
    {scan(0x86), scan(0x88), scan(0x8A), scan(0x8C)},
    {scan(0x0F), scan(0x0F), scan(0x0F), scan(0x0F)},
    {scan(0x4C), scan(0x4C), scan(0x8F), scan(0x4C)},
}};

// Scan codes of the US keyboard's character keys, indexed from '!' (21h) to
// '~' (7Eh); shifted characters carry their key's code, 0 marks none.
// Alt with the digit row gives 78h to 83h instead of the key's own code.
constexpr std::array<std::uint8_t, 94> kAltScan = [] {
  std::array<std::uint8_t, 94> t{};
  auto set = [&t](std::string_view chars, int code) {
    for (char c : chars) t[static_cast<unsigned char>(c) - 0x21] = static_cast<std::uint8_t>(code);
  };
  constexpr std::string_view kDigits = "1234567890";
  constexpr std::string_view kShiftedDigits = "!@#$%^&*()";
  for (int i = 0; i < 10; ++i) {
    set(kDigits.substr(i, 1), 0x78 + i);
    set(kShiftedDigits.substr(i, 1), 0x78 + i);
  }
  set("-_", 0x82);
  set("=+", 0x83);
  constexpr std::string_view kTop = "qwertyuiop";
  constexpr std::string_view kMiddle = "asdfghjkl";
  constexpr std::string_view kBottom = "zxcvbnm";
  constexpr std::string_view kTopUpper = "QWERTYUIOP";
  constexpr std::string_view kMiddleUpper = "ASDFGHJKL";
  constexpr std::string_view kBottomUpper = "ZXCVBNM";
  for (int i = 0; i < 10; ++i) {
    set(kTop.substr(i, 1), 0x10 + i);
    set(kTopUpper.substr(i, 1), 0x10 + i);
  }
  for (int i = 0; i < 9; ++i) {
    set(kMiddle.substr(i, 1), 0x1E + i);
    set(kMiddleUpper.substr(i, 1), 0x1E + i);
  }
  for (int i = 0; i < 7; ++i) {
    set(kBottom.substr(i, 1), 0x2C + i);
    set(kBottomUpper.substr(i, 1), 0x2C + i);
  }
  set("[{", 0x1A);
  set("]}", 0x1B);
  set(";:", 0x27);
  set("'\"", 0x28);
  set("`~", 0x29);
  set("\\|", 0x2B);
  set(",<", 0x33);
  set(".>", 0x34);
  set("/?", 0x35);
  return t;
}();

}  // namespace

int pc_code(NamedKey key, unsigned modifiers) {
  const KeyCodes& codes = kKeyCodes[static_cast<std::size_t>(key)];
  if (modifiers & (kAlt | kMeta)) return codes.alt;
  if (modifiers & kCtrl) return codes.ctrl;
  if (modifiers & kShift) return codes.shift;
  return codes.plain;
}

std::optional<int> alt_code(unsigned char ch) {
  switch (ch) {
    case ' ':
      return ' ';  // the PC gives Alt+Space as a plain blank
    case '\r':
      return scan(0x1C);
    case '\t':
      return scan(0xA5);
    case 0x08:
    case 0x7F:
      return scan(0x0E);
    default:
      break;
  }
  // Alt with Ctrl+letter: the PC reports the letter's Alt code.
  if (ch >= 1 && ch <= 26) return alt_code(static_cast<unsigned char>('a' + ch - 1));
  if (ch < 0x21 || ch > 0x7E) return std::nullopt;
  const int code = kAltScan[ch - 0x21];
  if (code == 0) return std::nullopt;
  return scan(code);
}

}  // namespace ira::platform::terminal
