#include "platform/terminal/colours.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>

namespace ira::platform::terminal {
namespace {

TEST(Colours, PcColourNumbersSwapBlueAndRedForTheTerminal) {
  const int expected[16] = {0, 4, 2, 6, 1, 5, 3, 7, 8, 12, 10, 14, 9, 13, 11, 15};
  for (int pc = 0; pc < 16; ++pc) EXPECT_EQ(pc_to_ansi(pc), expected[pc]) << "PC colour " << pc;
}

// The nearest entries, except brown: the darker 94, on which yellow keeps 4.5:1.
TEST(Colours, PaletteEntriesAreTheNearestToTheVgaColours) {
  // Black, blue, green, cyan, red, magenta, brown, light grey, then the bright half.
  const int expected[16] = {16, 19, 34, 37, 124, 127, 94, 248, 240, 63, 83, 87, 203, 207, 227, 231};
  for (int pc = 0; pc < 16; ++pc) {
    EXPECT_EQ(kVgaPalette256[pc], expected[pc]) << "PC colour " << pc;
  }
}

TEST(Colours, DepthFollowsTheTerminalAndNoColor) {
  struct Case {
    bool has_colours;
    int colours;
    const char* no_color;
    ColourDepth expected;
  };
  const Case cases[] = {
      {true, 256, nullptr, ColourDepth::k256},
      {true, 16777216, nullptr, ColourDepth::k256},
      {true, 88, nullptr, ColourDepth::kSixteen},
      {true, 16, nullptr, ColourDepth::kSixteen},
      {true, 8, nullptr, ColourDepth::kEight},
      {true, 2, nullptr, ColourDepth::kMonochrome},
      {false, 0, nullptr, ColourDepth::kMonochrome},
      {true, 256, "1", ColourDepth::kMonochrome},
      {true, 256, "", ColourDepth::k256},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(choose_colour_depth(c.has_colours, c.colours, c.no_color), c.expected)
        << c.colours << " colours, NO_COLOR " << (c.no_color ? c.no_color : "(unset)");
  }
}

TEST(Colours, ColourDepthsShowTheAttributeByte) {
  struct Case {
    std::uint8_t attribute;
    ColourDepth depth;
    CellStyle expected;
  };
  const Case cases[] = {
      // Yellow on blue, bright white on red, blinking white on blue.
      {0x1E, ColourDepth::k256, {.fg = 227, .bg = 19}},
      {0x4F, ColourDepth::k256, {.fg = 231, .bg = 124}},
      {0x97, ColourDepth::k256, {.fg = 248, .bg = 19, .blink = true}},
      {0x1E, ColourDepth::kSixteen, {.fg = 11, .bg = 4}},
      {0x6E, ColourDepth::kSixteen, {.fg = 11, .bg = 3}},
      {0x1E, ColourDepth::kEight, {.fg = 3, .bg = 4, .bold = true}},
      {0x4F, ColourDepth::kEight, {.fg = 7, .bg = 1, .bold = true}},
      {0x17, ColourDepth::kEight, {.fg = 7, .bg = 4}},
  };
  for (const Case& c : cases) {
    const CellStyle s = style_for(c.attribute, c.depth);
    EXPECT_EQ(s, c.expected) << "attribute " << std::hex << int{c.attribute} << " depth "
                             << static_cast<int>(c.depth) << ": got fg " << std::dec << s.fg
                             << " bg " << s.bg << " bold " << s.bold;
  }
}

// The attributes the calculator and its boxes use, as the README's table shows
// them on eight colours: yellow on brown, which falls on one colour there, as
// black on brown, without the bold that would show it grey.
TEST(Colours, EightColoursShowTheCalculatorsAttributes) {
  struct Case {
    std::uint8_t attribute;
    CellStyle expected;
  };
  const Case cases[] = {
      {0x17, {.fg = 7, .bg = 4}},                // text: white on blue
      {0x1F, {.fg = 7, .bg = 4, .bold = true}},  // frames: bright white on blue
      {0x5F, {.fg = 7, .bg = 5, .bold = true}},  // banner: bright white on magenta
      {0x30, {.fg = 0, .bg = 6}},                // interest line, box: black on cyan
      {0x6E, {.fg = 0, .bg = 3}},                // fields: yellow on brown, as black
      {0x4F, {.fg = 7, .bg = 1, .bold = true}},  // field being edited: bright white on red
      {0x07, {.fg = 7, .bg = 0}},                // prompt row, shadow: white on black
  };
  for (const Case& c : cases) {
    const CellStyle s = style_for(c.attribute, ColourDepth::kEight);
    EXPECT_EQ(s, c.expected) << "attribute " << std::hex << int{c.attribute} << ": got fg "
                             << std::dec << s.fg << " bg " << s.bg << " bold " << s.bold;
  }
}

// The sRGB contrast ratio of two colours.
double contrast(std::uint32_t a, std::uint32_t b) {
  const auto luminance = [](std::uint32_t rgb) {
    const auto linear = [](std::uint32_t channel) {
      const double c = static_cast<double>(channel & 0xFF) / 255.0;
      return c <= 0.04045 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4);
    };
    return 0.2126 * linear(rgb >> 16) + 0.7152 * linear(rgb >> 8) + 0.0722 * linear(rgb);
  };
  const double la = luminance(a), lb = luminance(b);
  return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

// The least contrast of an eight-colour style on a palette, whether or not the
// terminal shows bold as the bright colour.
double least_contrast(const CellStyle& s, const std::array<std::uint32_t, 16>& palette) {
  const auto at = [&](int colour) { return palette[static_cast<std::size_t>(colour)]; };
  const double plain = contrast(at(s.fg), at(s.bg));
  return s.bold ? std::min(plain, contrast(at(s.fg + 8), at(s.bg))) : plain;
}

// On eight colours a glyph never falls on its background's colour unless it
// does on the PC too; a stand-in keeps 4.5:1 on xterm's default palette and
// 3:1 on the Linux console's, brightened by bold or not, and keeps bold unless
// bold would take that away (black shows grey).
TEST(Colours, EightColoursStandInsAreLegibleBrightenedOrNot) {
  for (int a = 0; a < 256; ++a) {
    const auto attribute = static_cast<std::uint8_t>(a);
    const bool same_on_pc = (a & 0x0F) == ((a >> 4) & 0x07);
    const bool stand_in = (a & 0x0F) == (((a >> 4) & 0x07) | 8);
    const CellStyle s = style_for(attribute, ColourDepth::kEight);
    EXPECT_EQ(s.fg == s.bg, same_on_pc) << "attribute " << std::hex << a;
    EXPECT_EQ(s.bold, (a & 0x08) != 0 && !(stand_in && s.fg == 0)) << "attribute " << std::hex << a;
  }
  const char* const names[8] = {"black", "blue",    "green", "cyan",
                                "red",   "magenta", "brown", "light grey"};
  for (int bg = 0; bg < 8; ++bg) {
    SCOPED_TRACE(std::string("light on ") + names[bg]);
    const CellStyle s =
        style_for(static_cast<std::uint8_t>((bg << 4) | bg | 8), ColourDepth::kEight);
    // Of every colour of the eight, bold or not, none does better on both palettes.
    double best = 0;
    for (int fg = 0; fg < 8; ++fg) {
      const CellStyle other{.fg = fg, .bg = s.bg};
      best = std::max(best, std::min(least_contrast(other, kXtermColours),
                                     1.5 * least_contrast(other, kLinuxConsoleColours)));
    }
    const double xterm = least_contrast(s, kXtermColours);
    const double linux = least_contrast(s, kLinuxConsoleColours);
    EXPECT_GE(std::min(xterm, 1.5 * linux), best - 1e-9) << xterm << " and " << linux;
    if (bg != 5) {  // on magenta none of the eight reaches 4.5:1 on xterm's
      EXPECT_GE(xterm, 4.5);
      EXPECT_GE(linux, 3.0);
    }
    // Bold stays where it does no harm.
    if (!s.bold) {
      CellStyle bold = s;
      bold.bold = true;
      EXPECT_TRUE(least_contrast(bold, kXtermColours) < 4.5 ||
                  least_contrast(bold, kLinuxConsoleColours) < 3.0);
    }
  }
}

// The README's table of the calculator's attributes: their contrast on 256
// colours, on 16 (xterm's palette) and on eight, on xterm's palette brightened
// by bold and not, and on the Linux console's (which brightens bold), to one
// decimal; the entry fields and the total (6Eh) and the field being edited
// (4Fh) at 4.5:1 or more on 256 colours and on eight, bold brightened or not.
TEST(Colours, TheCalculatorsAttributesHaveTheirContrast) {
  const auto rgb256 = [](int entry) -> std::uint32_t {
    constexpr std::uint32_t kLevels[6] = {0, 95, 135, 175, 215, 255};
    if (entry >= 232) {
      const auto grey = static_cast<std::uint32_t>(8 + 10 * (entry - 232));
      return grey << 16 | grey << 8 | grey;
    }
    const int e = entry - 16;
    return kLevels[e / 36] << 16 | kLevels[e / 6 % 6] << 8 | kLevels[e % 6];
  };
  const auto text = [](double x) {
    char buffer[16];
    std::snprintf(buffer, sizeof buffer, "%.1f", x);
    return std::string(buffer);
  };
  struct Row {
    std::uint8_t attribute;
    const char* c256;
    const char* c16;
    const char* xterm_bright;
    const char* xterm_plain;
    const char* linux_console;
  };
  const Row rows[] = {
      {0x17, "5.5", "7.5", "7.5", "7.5", "5.7"},    {0x1F, "13.0", "9.4", "9.4", "7.5", "13.3"},
      {0x5F, "6.1", "4.7", "4.7", "3.7", "6.4"},    {0x30, "7.8", "10.6", "10.6", "10.6", "7.3"},
      {0x6E, "5.4", "1.6", "12.3", "12.3", "4.0"},  {0x4F, "7.4", "5.8", "5.8", "4.6", "7.8"},
      {0x07, "8.8", "16.7", "16.7", "16.7", "9.0"},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(::testing::Message() << "attribute " << std::hex << int{r.attribute});
    const CellStyle s256 = style_for(r.attribute, ColourDepth::k256);
    EXPECT_EQ(text(contrast(rgb256(s256.fg), rgb256(s256.bg))), r.c256);
    const CellStyle s16 = style_for(r.attribute, ColourDepth::kSixteen);
    EXPECT_EQ(text(contrast(kXtermColours[static_cast<std::size_t>(s16.fg)],
                            kXtermColours[static_cast<std::size_t>(s16.bg)])),
              r.c16);
    const CellStyle s8 = style_for(r.attribute, ColourDepth::kEight);
    const std::size_t fg = static_cast<std::size_t>(s8.fg), bg = static_cast<std::size_t>(s8.bg);
    const std::size_t bright = s8.bold ? fg + 8 : fg;
    EXPECT_EQ(text(contrast(kXtermColours[bright], kXtermColours[bg])), r.xterm_bright);
    EXPECT_EQ(text(contrast(kXtermColours[fg], kXtermColours[bg])), r.xterm_plain);
    // The Linux console shows bold as the bright colour.
    EXPECT_EQ(text(contrast(kLinuxConsoleColours[bright], kLinuxConsoleColours[bg])),
              r.linux_console);
    if (r.attribute == 0x6E || r.attribute == 0x4F) {
      EXPECT_GE(contrast(rgb256(s256.fg), rgb256(s256.bg)), 4.5);
      EXPECT_GE(least_contrast(s8, kXtermColours), 4.5);
    }
  }
}

TEST(Colours, MonochromeFollowsTheMonochromeAdapter) {
  struct Case {
    std::uint8_t attribute;
    CellStyle expected;
  };
  const Case cases[] = {
      {0x07, {}},
      {0x0F, {.bold = true}},
      {0x70, {.reverse = true}},
      {0x01, {.underline = true}},
      {0x00, {.invisible = true}},
      {0x87, {.blink = true}},
      {0x09, {.bold = true, .underline = true}},
      {0x78, {.bold = true, .reverse = true}},
      {0xF0, {.blink = true, .reverse = true}},
      {0x08, {.invisible = true}},
      {0x88, {.invisible = true}},
      {0x17, {}},  // backgrounds other than 7 are black
      {0x1F, {.bold = true}},
      {0x71, {.underline = true}},
  };
  for (const Case& c : cases) {
    const CellStyle s = style_for(c.attribute, ColourDepth::kMonochrome);
    EXPECT_EQ(s, c.expected) << "attribute " << std::hex << int{c.attribute} << ": bold " << s.bold
                             << " blink " << s.blink << " reverse " << s.reverse << " underline "
                             << s.underline << " invisible " << s.invisible;
    EXPECT_EQ(s.fg, -1);
  }
}

TEST(Colours, MarginShowsTheBorderColourAsBackground) {
  EXPECT_EQ(margin_colour(1, ColourDepth::k256), 19);
  EXPECT_EQ(margin_colour(14, ColourDepth::k256), 227);
  EXPECT_EQ(margin_colour(4, ColourDepth::kSixteen), 1);
  EXPECT_EQ(margin_colour(9, ColourDepth::kEight), 4);
  EXPECT_EQ(margin_colour(1, ColourDepth::kMonochrome), -1);
}

}  // namespace
}  // namespace ira::platform::terminal
