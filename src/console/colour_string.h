#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "platform/api.h"

// Colour strings: five slots of colours, their parsing, canonical text and attributes.
IRA60_API_BEGIN
namespace ira::console {

// One colour of a slot: a set of marks, or a colour number.
struct Colour {
  // Mark bits, in the order the canonical text writes them.
  enum Mark : std::uint16_t {
    kW = 1 << 0,
    kB = 1 << 1,
    kG = 1 << 2,
    kR = 1 << 3,
    kI = 1 << 4,
    kU = 1 << 5,
    kN = 1 << 6,
    kX = 1 << 7,
    kBlink = 1 << 8,   // "*"
    kBright = 1 << 9,  // "+"
    kOther = 1 << 10,  // any other character: present, no effect, not reported
  };
  std::uint16_t marks = 0;
  bool is_number = false;
  int number = 0;  // when is_number; letters after the digits still add marks

  bool empty() const { return !is_number && marks == 0; }
  friend bool operator==(const Colour&, const Colour&) = default;
};

struct ColourPair {
  Colour fg;
  Colour bg;
  friend bool operator==(const ColourPair&, const ColourPair&) = default;
};

// The five colour slots of the console.
struct ColourSlots {
  ColourPair standard;
  ColourPair enhanced;
  Colour border;
  Colour background;
  ColourPair unselected;
  friend bool operator==(const ColourSlots&, const ColourSlots&) = default;
};

// Standard W on N, enhanced I on N, border N, background N, unselected I on N.
ColourSlots initial_slots();

// Applies a colour string to the slots by the parsing rules.
void apply_colour_string(ColourSlots& slots, std::string_view text);

// The canonical text that SETCOLOR reports, e.g. "W/N,I/N,N,N,I/N".
std::string canonical_text(const ColourSlots& slots);

// The attribute byte of a pair; `monochrome` makes "U" underline.
std::uint8_t pair_attribute(const ColourPair& pair, bool monochrome);

// The four-bit border colour of a single colour (W 7, "+" 8).
std::uint8_t border_colour(const Colour& colour);

}  // namespace ira::console
IRA60_API_END
