/*
 * Checks code page 437 against Unicode in both directions, and the fallback that turns a code into
 * one narrow character with a line-drawing flag. Fixed pairs pin down single entries, then loops
 * over the codes check what must hold across the table. The tests share no state and can run in
 * any order.
 */
#include "platform/cp437.h"

#include <gtest/gtest.h>

namespace ira::platform {
namespace {

TEST(Cp437, KnownCodesShowTheirGlyphs) {
  struct Case {
    std::uint8_t code;
    char32_t glyph;
  };
  const Case cases[] = {
      {0x00, U' '}, {0x01, U'☺'}, {0x0F, U'☼'}, {0x1F, U'▼'}, {0x41, U'A'}, {0x7F, U'⌂'},
      {0x9E, U'₧'}, {0xB3, U'│'}, {0xC9, U'╔'}, {0xDB, U'█'}, {0xE1, U'ß'}, {0xFF, U'\u00A0'},
  };
  for (const Case& c : cases) {
    // The braces turn the code into an int; a std::uint8_t would be streamed as a character.
    EXPECT_EQ(cp437_to_unicode(c.code), c.glyph) << "code " << int{c.code};
  }
}

// Code 0 shows a blank, as 0x20 does, and a blank has to come back as 0x20. That is why the loop
// starts at 1.
TEST(Cp437, EveryCodeButZeroRoundTripsThroughUnicode) {
  // Also shows that no glyph is used twice: the reverse lookup finds the first.
  for (int code = 1; code < 256; ++code) {
    EXPECT_EQ(unicode_to_cp437(kCp437ToUnicode[code]), code) << "code " << code;
  }
}

TEST(Cp437, CharactersWithoutACodeAreNotFound) {
  for (char32_t ch : {U'€', U'一', U'\U0001F600', U'\0'}) {
    EXPECT_EQ(unicode_to_cp437(ch), std::nullopt) << "U+" << std::hex << unsigned(ch);
  }
}

// With the flag set, the letter is meant for the VT100 line-drawing set, where 'q' is a horizontal
// line. Single and double lines share a letter: 0xC4 and 0xCD both give 'q'.
TEST(Cp437, FallbackUsesLineDrawingForBoxesAndAsciiForTheRest) {
  struct Case {
    std::uint8_t code;
    char ch;
    bool line_drawing;
  };
  const Case cases[] = {
      {0xC4, 'q', true},  {0xCD, 'q', true},  {0xB3, 'x', true},  {0xBA, 'x', true},
      {0xDA, 'l', true},  {0xC9, 'l', true},  {0xBF, 'k', true},  {0xBB, 'k', true},
      {0xC0, 'm', true},  {0xC8, 'm', true},  {0xD9, 'j', true},  {0xBC, 'j', true},
      {0xC3, 't', true},  {0xB4, 'u', true},  {0xC1, 'v', true},  {0xC2, 'w', true},
      {0xC5, 'n', true},  {0xCE, 'n', true},  {0xB1, 'a', true},  {0xDB, '0', true},
      {0x00, ' ', false}, {0x41, 'A', false}, {0x82, 'e', false}, {0x9A, 'U', false},
      {0xE1, 'B', false}, {0xFF, ' ', false}, {0x7F, '^', false}, {0x10, '>', false},
  };
  for (const Case& c : cases) {
    const NarrowGlyph g = cp437_fallback(c.code);
    EXPECT_EQ(g.ch, c.ch) << "code " << std::hex << int{c.code};
    EXPECT_EQ(g.line_drawing, c.line_drawing) << "code " << std::hex << int{c.code};
  }
}

TEST(Cp437, FallbackOutsideTheGraphicsIsPrintableAscii) {
  for (int code = 0; code < 256; ++code) {
    const NarrowGlyph g = cp437_fallback(static_cast<std::uint8_t>(code));
    // The flag covers exactly 0xB0 to 0xDF, both ends included.
    EXPECT_EQ(g.line_drawing, code >= 0xB0 && code <= 0xDF) << "code " << code;
    if (!g.line_drawing) {
      EXPECT_TRUE(g.ch >= 0x20 && g.ch < 0x7F) << "code " << code;
    }
  }
}

}  // namespace
}  // namespace ira::platform
