#include "console/colour_string.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace ira::console {
namespace {

// The canonical text after applying `strings` in turn to the initial slots.
std::string after(const std::vector<std::string>& strings) {
  ColourSlots slots = initial_slots();
  for (const auto& s : strings) apply_colour_string(slots, s);
  return canonical_text(slots);
}

TEST(ColourStringTest, CanonicalTextAfterParsing) {
  struct Case {
    std::vector<std::string> strings;
    std::string expected;
  };
  const Case cases[] = {
      {{}, "W/N,I/N,N,N,I/N"},
      {{"w/b, w/r+,,,gr/gr+"}, "W/B,W+/R,N,N,GR+/GR"},
      {{"w/rb+ "}, "W+/BR,I/N,N,N,I/N"},
      {{"n/w,+w/n,,,w/n"}, "N/W,W+/N,N,N,W/N"},
      {{"n/w,w/n"}, "N/W,W/N,N,N,W/N"},
      {{",,,,+w/n"}, "W/N,I/N,N,N,W+/N"},
      // Case and the side "+" or "*" was written on do not show.
      {{"w/n"}, "W/N,I/N,N,N,I/N"},
      {{",w+/r"}, "W/N,W+/R,N,N,W+/R"},
      {{"w/r*+"}, "W*+/R,I/N,N,N,I/N"},
      {{"rgbw*+xnui"}, "WBGRIUNX*+,I/N,N,N,I/N"},
      {{" w / b "}, "W/B,I/N,N,N,I/N"},
      {{"bg"}, "BG,I/N,N,N,I/N"},
      // A later string changes only what it gives.
      {{"w/b, w/r+,,,gr/gr+", "w/b+"}, "W+/B,W+/R,N,N,GR+/GR"},
      {{"n/w,w/n", "w/b"}, "W/B,W/N,N,N,W/N"},
      {{"n/w,w/n", ",,r+,g"}, "N/W,W/N,R+,G,W/N"},
      // Nothing given brings back the initial values.
      {{"n/w,w/n,r,g,b", ""}, "W/N,I/N,N,N,I/N"},
      {{"n/w,w/n,r,g,b", ",,,,"}, "W/N,I/N,N,N,I/N"},
      {{"n/w,w/n,r,g,b", " , ,  "}, "W/N,I/N,N,N,I/N"},
      // Text that gives no colour but is more than blanks and commas changes nothing.
      {{"n/w,w/n,r,g,b", ",,,,,w/b"}, "N/W,W/N,R,G,B"},
      {{"n/w,w/n,r,g,b", "/"}, "N/W,W/N,R,G,B"},
      {{"n/w,w/n,r,g,b", " / ,/, "}, "N/W,W/N,R,G,B"},
      // An empty unselected element keeps the slot; only a missing one takes the enhanced.
      {{"w/b,n/w,,,"}, "W/B,N/W,N,N,I/N"},
      {{"w/b,n/w,,"}, "W/B,N/W,N,N,N/W"},
      // Text after the fifth element is ignored.
      {{"w/b,w/r,g,b,r/w,n/n"}, "W/B,W/R,G,B,R/W"},
      // A border or background element is one colour; what follows its "/" is passed over.
      {{",,r/g,b/w"}, "W/N,I/N,R,B,I/N"},
      // Other characters are present but have no letter.
      {{"w?/b"}, "W/B,I/N,N,N,I/N"},
      {{"?/b"}, "/B,I/N,N,N,I/N"},
      // Colour numbers: letters of their bits in the fixed order; marks after the digits add.
      {{"1/4"}, "B/R,I/N,N,N,I/N"},
      {{"31"}, "BGR*+,I/N,N,N,I/N"},
      {{"1023"}, "WBGRIUNX*+,I/N,N,N,I/N"},
      {{"128/64"}, "W/N,I/N,N,N,I/N"},
      {{"1 7"}, "B*,I/N,N,N,I/N"},
      {{"1w"}, "WB,I/N,N,N,I/N"},
      {{",,12"}, "W/N,I/N,R+,N,I/N"},
      // A "+" stays on a background that is a colour number.
      {{"w/1+"}, "W/B+,I/N,N,N,I/N"},
      {{"1/r+"}, "B+/R,I/N,N,N,I/N"},
      // Numbers keep their low ten bits, so long digit strings stay bounded.
      {{"1025"}, "B,I/N,N,N,I/N"},
      {{"99999999999999999999999999999999"}, "WBGRIUNX*+,I/N,N,N,I/N"},
  };
  for (const auto& c : cases) {
    std::string input;
    for (const auto& s : c.strings) input += "\"" + s + "\" ";
    EXPECT_EQ(after(c.strings), c.expected) << "strings: " << input;
  }
}

TEST(ColourStringTest, UnselectedTakesEnhancedWhenAbsent) {
  ColourSlots slots = initial_slots();
  apply_colour_string(slots, "w/b,n/w");
  EXPECT_EQ(slots.unselected, slots.enhanced);
  apply_colour_string(slots, "r/g");
  EXPECT_EQ(canonical_text(slots), "R/G,N/W,N,N,N/W");
  // A pair written with one side only replaces both sides.
  apply_colour_string(slots, "w");
  EXPECT_EQ(slots.standard.fg, Colour{Colour::kW});
  EXPECT_TRUE(slots.standard.bg.empty());
}

TEST(ColourStringTest, PairAttribute) {
  struct Case {
    std::string colour;
    ColourPair ColourSlots::*slot;
    bool monochrome;
    int expected;
  };
  const auto kStd = &ColourSlots::standard;
  const auto kEnh = &ColourSlots::enhanced;
  const auto kUns = &ColourSlots::unselected;
  const Case cases[] = {
      {"w/b", kStd, false, 0x17},
      {"w/b+", kStd, false, 0x1F},
      {"w/rb+ ", kStd, false, 0x5F},
      {"n/bg", kStd, false, 0x30},
      {",w/r+", kEnh, false, 0x4F},
      {",,,,gr/gr+", kUns, false, 0x6E},
      {"I/N", kStd, false, 0x70},
      {"W/N", kStd, false, 0x07},
      {"i/n", kStd, true, 0x70},
      {"i/b", kStd, false, 0x10},
      {"u/n", kStd, true, 0x01},
      {"u/n", kStd, false, 0x00},
      {"w*/b", kStd, false, 0x97},
      {"w/b*", kStd, false, 0x97},
      {"x/b", kStd, false, 0x00},
      {"w+*/rx", kStd, false, 0x00},
      {"w", kStd, false, 0x07},
      {"?/b", kStd, false, 0x10},
      // With a colour number: 16 x (background mod 16) + (foreground mod 16), letters B G R +.
      {"1/4", kStd, false, 0x41},
      {"17/20", kStd, false, 0x41},
      {"15/r+w", kStd, false, 0x4F},
      {"w/1+", kStd, false, 0x10},
      {"1/r+", kStd, false, 0x41},
      {"1w*/b", kStd, false, 0x11},
      {"0/0", kStd, false, 0x00},
      {"255/255", kStd, false, 0xFF},
  };
  for (const auto& c : cases) {
    ColourSlots slots = initial_slots();
    apply_colour_string(slots, c.colour);
    EXPECT_EQ(pair_attribute(slots.*c.slot, c.monochrome), c.expected)
        << "colour: \"" << c.colour << "\" monochrome: " << c.monochrome;
  }
}

TEST(ColourStringTest, BorderColour) {
  struct Case {
    std::string border;
    int expected;
  };
  const Case cases[] = {
      {"n", 0}, {"b", 1}, {"w", 7}, {"+w", 15}, {"gr+", 14}, {"bg*u", 3}, {"12", 12}, {"17", 1},
  };
  for (const auto& c : cases) {
    ColourSlots slots = initial_slots();
    apply_colour_string(slots, ",," + c.border);
    EXPECT_EQ(border_colour(slots.border), c.expected) << "border: \"" << c.border << "\"";
  }
}

// Setting the canonical text again, from any slots, gives back the same five slots.
TEST(ColourStringTest, CanonicalTextReproducesSlots) {
  const std::string strings[] = {
      "",
      "w/b, w/r+,,,gr/gr+",
      "w/rb+ ",
      "n/w,+w/n,,,w/n",
      "n/w,w/n",
      "w",
      "w/+",
      "+/w",
      "*w/b*+,r/g,bg+,rg*,x/i",
      "gr+/bgr*,u/n,w+,n,i",
      "WbGrIuNx*+/Rn,,,,n/w",
  };
  for (const auto& s : strings) {
    ColourSlots slots = initial_slots();
    apply_colour_string(slots, s);
    const std::string text = canonical_text(slots);
    for (const std::string& again : {text, text + "   "}) {
      ColourSlots other = initial_slots();
      apply_colour_string(other, "r/g,b/w,g+,b*,w/r");
      apply_colour_string(other, again);
      EXPECT_EQ(other, slots) << "string: \"" << s << "\" canonical: \"" << again << "\"";
    }
  }
}

}  // namespace
}  // namespace ira::console
