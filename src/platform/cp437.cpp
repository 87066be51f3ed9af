#include "platform/cp437.h"

#include <string_view>

namespace ira::platform {
namespace {

// Plain ASCII stand-ins, one character per code.
constexpr std::string_view kLowAscii = " oo******ooo+dd*><|!PS-|^v><L-^v";  // 00h to 1Fh
constexpr std::string_view kAccentAscii =                                   // 80h to AFh
    "CueaaaaceeeiiiAAEaAooouuyOUcLYPfaiounNao?--%%!<>";
constexpr std::string_view kGreekAscii = "aBGpSsutFOOd8fen=+><()/~o..vn2# ";  // E0h to FFh
// B0h to DFh: keys of the line-drawing set (a checkerboard, 0 solid block,
// q x lines, l k m j corners, t u v w tees, n crossing).
constexpr std::string_view kLineDrawing = "aaaxuuukkuxkjjjkmvwtqnttmlvwtqnvvwwmmllnnjl00000";

static_assert(kLowAscii.size() == 0x20);
static_assert(kAccentAscii.size() == 0x30);
static_assert(kGreekAscii.size() == 0x20);
static_assert(kLineDrawing.size() == 0x30);

}  // namespace

std::optional<std::uint8_t> unicode_to_cp437(char32_t ch) {
  if (ch >= 0x20 && ch < 0x7F) return static_cast<std::uint8_t>(ch);
  // Linear search: one lookup per typed character, over 256 entries.
  for (int code = 1; code < 256; ++code) {
    if (kCp437ToUnicode[code] == ch) return static_cast<std::uint8_t>(code);
  }
  return std::nullopt;
}

NarrowGlyph cp437_fallback(std::uint8_t code) {
  if (code < 0x20) return {kLowAscii[code], false};
  if (code < 0x7F) return {static_cast<char>(code), false};
  if (code == 0x7F) return {'^', false};
  if (code < 0xB0) return {kAccentAscii[code - 0x80], false};
  if (code < 0xE0) return {kLineDrawing[code - 0xB0], true};
  return {kGreekAscii[code - 0xE0], false};
}

}  // namespace ira::platform
