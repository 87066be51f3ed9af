#include "platform/terminal/colours.h"

#include <algorithm>
#include <cmath>

namespace ira::platform::terminal {
namespace {

// The relative luminance of a colour (0 black to 1 white), from its sRGB channels.
double luminance(std::uint32_t rgb) {
  auto linear = [](std::uint32_t channel) {
    const double c = static_cast<double>(channel & 0xFF) / 255.0;
    return c <= 0.04045 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4);
  };
  return 0.2126 * linear(rgb >> 16) + 0.7152 * linear(rgb >> 8) + 0.0722 * linear(rgb);
}

// The contrast ratio of two colours, 1 (none) to 21 (black on white).
double contrast(std::uint32_t a, std::uint32_t b) {
  const double la = luminance(a), lb = luminance(b);
  return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

}  // namespace

int best_contrast_on(int pc_background) {
  const std::uint32_t background = kVgaColours[static_cast<std::size_t>(pc_background & 7)];
  int best = 0;
  for (int pc = 1; pc < 8; ++pc) {
    if (contrast(kVgaColours[static_cast<std::size_t>(pc)], background) >
        contrast(kVgaColours[static_cast<std::size_t>(best)], background)) {
      best = pc;
    }
  }
  return best;
}

ColourDepth choose_colour_depth(bool has_colours, int colours, const char* no_color) {
  if (no_color != nullptr && no_color[0] != '\0') return ColourDepth::kMonochrome;
  if (!has_colours || colours < 8) return ColourDepth::kMonochrome;
  if (colours >= 256) return ColourDepth::k256;
  if (colours >= 16) return ColourDepth::kSixteen;
  return ColourDepth::kEight;
}

CellStyle style_for(std::uint8_t attribute, ColourDepth depth) {
  const int fg = attribute & 0x0F;
  const int bg = (attribute >> 4) & 0x07;
  CellStyle style;
  style.blink = (attribute & 0x80) != 0;
  switch (depth) {
    case ColourDepth::k256:
      style.fg = kVgaPalette256[fg];
      style.bg = kVgaPalette256[bg];
      break;
    case ColourDepth::kSixteen:
      style.fg = pc_to_ansi(fg);
      style.bg = pc_to_ansi(bg);
      break;
    case ColourDepth::kEight:
      // Eight colours have no bright half: intensity shows as bold, which only
      // some terminals also brighten. A bright foreground on its own dark half
      // (yellow on brown) would fall on the background's colour and vanish: it
      // is drawn in the colour that stands out most on that background instead.
      // A foreground equal to its background is invisible on the PC as well
      // and stays so.
      style.fg = pc_to_ansi(fg == (bg | 8) ? best_contrast_on(bg) : fg & 7);
      style.bg = pc_to_ansi(bg);
      style.bold = (fg & 8) != 0;
      break;
    case ColourDepth::kMonochrome:
      // The monochrome adapter's rule, applied to every byte: foreground and
      // background both black (intensity and blink aside) is invisible;
      // background 7 with foreground 0 is reverse video; otherwise foreground
      // 1 (blue's bit alone) is underlined and everything else normal.
      // Intensity adds bold and bit 7 blink to any visible cell.
      if ((attribute & 0x77) == 0) return CellStyle{.invisible = true};
      if (bg == 7 && (fg & 7) == 0) {
        style.reverse = true;
      } else if ((fg & 7) == 1) {
        style.underline = true;
      }
      style.bold = (fg & 8) != 0;
      break;
  }
  return style;
}

int margin_colour(std::uint8_t border, ColourDepth depth) {
  const int colour = border & 0x0F;
  switch (depth) {
    case ColourDepth::k256:
      return kVgaPalette256[colour];
    case ColourDepth::kSixteen:
      return pc_to_ansi(colour);
    case ColourDepth::kEight:
      return pc_to_ansi(colour & 7);
    case ColourDepth::kMonochrome:
      break;
  }
  return -1;
}

}  // namespace ira::platform::terminal
