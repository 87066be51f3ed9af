#include "platform/terminal/colours.h"

#include <array>

namespace ira::platform::terminal {
StandIn best_contrast_on(int pc_background) {
  // For each PC background 0 to 7 (black, blue, green, cyan, red, magenta, brown,
  // light grey): by the sRGB contrast ratio, every stand-in has 4.5:1 or more on
  // xterm's palette and 3:1 or more on the Linux console's, bold brightened or
  // not, except on magenta, where none of the eight reaches 4.5:1 on xterm's
  // (black: 4.48). A table, so that no maths library is loaded for it.
  constexpr std::array<StandIn, 8> kBest = {{{7, true},
                                             {7, true},
                                             {0, false},
                                             {0, false},
                                             {7, true},
                                             {0, false},
                                             {0, false},
                                             {0, false}}};
  return kBest[static_cast<std::size_t>(pc_background & 7)];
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
      // is drawn in the colour that stands out most on that background instead,
      // without bold where bold would take that away. A foreground equal to its
      // background is invisible on the PC as well and stays so.
      style.bg = pc_to_ansi(bg);
      if (fg == (bg | 8)) {
        const StandIn stand_in = best_contrast_on(bg);
        style.fg = pc_to_ansi(stand_in.pc_colour);
        style.bold = stand_in.bold;
      } else {
        style.fg = pc_to_ansi(fg & 7);
        style.bold = (fg & 8) != 0;
      }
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
