#pragma once

#include <array>
#include <cstdint>

// How an attribute byte is shown on the terminal: colours by capability, and the
// monochrome adapter's rendering when the terminal has no colours.
namespace ira::platform::terminal {

// What the terminal can show, decided once at start.
enum class ColourDepth { kMonochrome, kEight, kSixteen, k256 };

// The display kind and colour range: monochrome without colours or when NO_COLOR
// is set and not empty; otherwise by the number of colours the terminal offers.
ColourDepth choose_colour_depth(bool has_colours, int colours, const char* no_color);

// What to draw for one attribute byte. Colours are terminal colour numbers, -1
// for the terminal's own defaults (monochrome).
struct CellStyle {
  int fg = -1;
  int bg = -1;
  bool bold = false;
  bool blink = false;
  bool reverse = false;
  bool underline = false;
  bool invisible = false;  // draw a blank whatever the character
  bool operator==(const CellStyle&) const = default;
};

// The standard VGA text colours, 0xRRGGBB, by PC colour number.
inline constexpr std::array<std::uint32_t, 16> kVgaColours = {
    0x000000, 0x0000AA, 0x00AA00, 0x00AAAA, 0xAA0000, 0xAA00AA, 0xAA5500, 0xAAAAAA,
    0x555555, 0x5555FF, 0x55FF55, 0x55FFFF, 0xFF5555, 0xFF55FF, 0xFFFF55, 0xFFFFFF};

// The entry of the 256-colour palette's cube and grey ramp (16 to 255) nearest to
// a colour. Entries 0 to 15 are left out: terminal themes redefine them.
constexpr int nearest_palette_entry(std::uint32_t rgb) {
  constexpr int kCubeLevels[6] = {0, 95, 135, 175, 215, 255};
  const int r = static_cast<int>((rgb >> 16) & 0xFF);
  const int g = static_cast<int>((rgb >> 8) & 0xFF);
  const int b = static_cast<int>(rgb & 0xFF);
  int best = 16;
  int best_distance = 1 << 30;
  for (int entry = 16; entry < 256; ++entry) {
    int er, eg, eb;
    if (entry < 232) {
      er = kCubeLevels[(entry - 16) / 36];
      eg = kCubeLevels[(entry - 16) / 6 % 6];
      eb = kCubeLevels[(entry - 16) % 6];
    } else {
      er = eg = eb = 8 + 10 * (entry - 232);
    }
    const int distance = (r - er) * (r - er) + (g - eg) * (g - eg) + (b - eb) * (b - eb);
    if (distance < best_distance) {
      best_distance = distance;
      best = entry;
    }
  }
  return best;
}

// The 256-colour palette entry for each PC colour number. Brown is the darker
// 94 (#875F00) instead of the nearest, 130 (#AF5F00): that one is lighter than the
// PC's brown and leaves yellow on it, the entry fields, below 4.5:1.
inline constexpr std::array<int, 16> kVgaPalette256 = [] {
  std::array<int, 16> entries{};
  for (int i = 0; i < 16; ++i) entries[i] = nearest_palette_entry(kVgaColours[i]);
  entries[6] = 94;
  return entries;
}();

// The terminal's colour number for a PC colour number 0 to 15: the PC counts
// blue 1, green 2, red 4, the terminal red 1, green 2, blue 4; intensity stays 8.
constexpr int pc_to_ansi(int pc) {
  return (pc & 0b1010) | ((pc & 1) << 2) | ((pc & 4) >> 2);
}

// xterm's default palette and the Linux console's, 0xRRGGBB by terminal colour
// number (0 to 7, then the bright 8 to 15 that bold may show instead).
inline constexpr std::array<std::uint32_t, 16> kXtermColours = {
    0x000000, 0xCD0000, 0x00CD00, 0xCDCD00, 0x0000EE, 0xCD00CD, 0x00CDCD, 0xE5E5E5,
    0x7F7F7F, 0xFF0000, 0x00FF00, 0xFFFF00, 0x5C5CFF, 0xFF00FF, 0x00FFFF, 0xFFFFFF};
inline constexpr std::array<std::uint32_t, 16> kLinuxConsoleColours = {
    0x000000, 0xAA0000, 0x00AA00, 0xAA5500, 0x0000AA, 0xAA00AA, 0x00AAAA, 0xAAAAAA,
    0x555555, 0xFF5555, 0x55FF55, 0xFFFF55, 0x5555FF, 0xFF55FF, 0x55FFFF, 0xFFFFFF};

// What eight colours draw instead of a bright foreground on its own dark half.
struct StandIn {
  int pc_colour = 0;  // 0 to 7
  bool bold = false;  // whether it keeps the intensity's bold
};

// The stand-in for a foreground that would fall on the PC background colour 0
// to 7: the colour of the highest contrast on xterm's default palette and the
// Linux console's, bold where that contrast holds whether or not the terminal
// brightens bold (black does not: bold shows it grey).
StandIn best_contrast_on(int pc_background);

// The style of an attribute byte at the given depth.
CellStyle style_for(std::uint8_t attribute, ColourDepth depth);

// The background colour of the margin around the 80 x 25 screen for a border
// colour 0 to 15; -1 on a monochrome display, which has no border colour.
int margin_colour(std::uint8_t border, ColourDepth depth);

}  // namespace ira::platform::terminal
