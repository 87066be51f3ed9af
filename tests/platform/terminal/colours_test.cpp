#include "platform/terminal/colours.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

namespace ira::platform::terminal {
namespace {

TEST(Colours, PcColourNumbersSwapBlueAndRedForTheTerminal) {
  const int expected[16] = {0, 4, 2, 6, 1, 5, 3, 7, 8, 12, 10, 14, 9, 13, 11, 15};
  for (int pc = 0; pc < 16; ++pc) EXPECT_EQ(pc_to_ansi(pc), expected[pc]) << "PC colour " << pc;
}

TEST(Colours, PaletteEntriesAreTheNearestToTheVgaColours) {
  // Black, blue, green, cyan, red, magenta, brown, light grey, then the bright half.
  const int expected[16] = {16,  19, 34, 37, 124, 127, 130, 248,
                            240, 63, 83, 87, 203, 207, 227, 231};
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
// bold black on brown.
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
      {0x6E, {.fg = 0, .bg = 3, .bold = true}},  // fields: yellow on brown
      {0x4F, {.fg = 7, .bg = 1, .bold = true}},  // field being edited: bright white on red
      {0x07, {.fg = 7, .bg = 0}},                // prompt row, shadow: white on black
  };
  for (const Case& c : cases) {
    const CellStyle s = style_for(c.attribute, ColourDepth::kEight);
    EXPECT_EQ(s, c.expected) << "attribute " << std::hex << int{c.attribute} << ": got fg "
                             << std::dec << s.fg << " bg " << s.bg << " bold " << s.bold;
  }
}

// On eight colours a glyph never falls on its background's colour unless it
// does on the PC too; the stand-in is the colour of most contrast.
TEST(Colours, EightColoursKeepEveryForegroundApartFromItsBackground) {
  for (int a = 0; a < 256; ++a) {
    const auto attribute = static_cast<std::uint8_t>(a);
    const bool same_on_pc = (a & 0x0F) == ((a >> 4) & 0x07);
    const CellStyle s = style_for(attribute, ColourDepth::kEight);
    EXPECT_EQ(s.fg == s.bg, same_on_pc) << "attribute " << std::hex << a;
    EXPECT_EQ(s.bold, (a & 0x08) != 0) << "attribute " << std::hex << a;
  }
  // Black, blue, green, cyan, red, magenta, brown, light grey backgrounds.
  const int expected[8] = {7, 7, 0, 0, 7, 0, 0, 0};
  // The same from the rule: the colour of the highest contrast ratio by sRGB luminance.
  const auto luminance = [](std::uint32_t rgb) {
    const auto linear = [](std::uint32_t channel) {
      const double c = static_cast<double>(channel & 0xFF) / 255.0;
      return c <= 0.04045 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4);
    };
    return 0.2126 * linear(rgb >> 16) + 0.7152 * linear(rgb >> 8) + 0.0722 * linear(rgb);
  };
  const auto contrast = [&](std::uint32_t a, std::uint32_t b) {
    const double la = luminance(a), lb = luminance(b);
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
  };
  for (int bg = 0; bg < 8; ++bg) {
    const std::uint32_t background = kVgaColours[static_cast<std::size_t>(bg)];
    int best = 0;
    for (int pc = 1; pc < 8; ++pc) {
      if (contrast(kVgaColours[static_cast<std::size_t>(pc)], background) >
          contrast(kVgaColours[static_cast<std::size_t>(best)], background))
        best = pc;
    }
    EXPECT_EQ(best, expected[bg]) << "PC background " << bg;
    EXPECT_EQ(best_contrast_on(bg), expected[bg]) << "PC background " << bg;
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
