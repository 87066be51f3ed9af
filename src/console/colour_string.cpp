#include "console/colour_string.h"

#include <array>
#include <cstddef>

#include "console/characters.h"

namespace ira::console {

namespace {

// A colour number keeps only its low ten bits: those are all the bits that have a
// letter, and 1024 is a multiple of 16, so the attribute and the canonical text of a
// wrapped number are those of the full number, and long digit strings cannot overflow.
constexpr int kNumberModulus = 1024;

struct MarkLetter {
  std::uint16_t mark;
  char letter;
};

// The marks in the order the canonical text writes them.
constexpr std::array<MarkLetter, 10> kMarkOrder = {{
    {Colour::kW, 'W'},
    {Colour::kB, 'B'},
    {Colour::kG, 'G'},
    {Colour::kR, 'R'},
    {Colour::kI, 'I'},
    {Colour::kU, 'U'},
    {Colour::kN, 'N'},
    {Colour::kX, 'X'},
    {Colour::kBlink, '*'},
    {Colour::kBright, '+'},
}};

// The mark that each bit of a colour number stands for, from bit 0 (1) to bit 9 (512).
constexpr std::array<std::uint16_t, 10> kNumberBitMarks = {
    Colour::kB, Colour::kG, Colour::kR, Colour::kBright, Colour::kBlink,
    Colour::kU, Colour::kN, Colour::kW, Colour::kI,      Colour::kX,
};

// The mark of one character of a colour.
std::uint16_t mark_of(char c) {
  switch (c) {
    case 'W':
    case 'w':
      return Colour::kW;
    case 'B':
    case 'b':
      return Colour::kB;
    case 'G':
    case 'g':
      return Colour::kG;
    case 'R':
    case 'r':
      return Colour::kR;
    case 'I':
    case 'i':
      return Colour::kI;
    case 'U':
    case 'u':
      return Colour::kU;
    case 'N':
    case 'n':
      return Colour::kN;
    case 'X':
    case 'x':
      return Colour::kX;
    case '*':
      return Colour::kBlink;
    case '+':
      return Colour::kBright;
    default:
      return Colour::kOther;
  }
}

// The marks a colour stands for: its own marks, plus those of its number's bits.
std::uint16_t effective_marks(const Colour& colour) {
  std::uint16_t marks = colour.marks;
  if (colour.is_number) {
    for (std::size_t bit = 0; bit < kNumberBitMarks.size(); ++bit)
      if (colour.number & (1 << bit)) marks |= kNumberBitMarks[bit];
  }
  return marks;
}

// B 1, G 2, R 4, W 7: the three colour bits of a set of marks.
int colour_bits(std::uint16_t marks) {
  int bits = 0;
  if (marks & Colour::kB) bits |= 1;
  if (marks & Colour::kG) bits |= 2;
  if (marks & Colour::kR) bits |= 4;
  if (marks & Colour::kW) bits |= 7;
  return bits;
}

// Reads the text of a colour string piece by piece; each read stops before a separator.
class Reader {
 public:
  explicit Reader(std::string_view text) : text_(text) {}

  bool at_end() const { return pos_ >= text_.size(); }
  char peek() const { return text_[pos_]; }
  void advance() { ++pos_; }

  // Reads one colour up to the next "," or "/" or the end of the text.
  Colour read_colour() {
    Colour colour;
    bool first = true;
    bool in_digits = false;
    for (; !at_end() && peek() != ',' && peek() != '/'; advance()) {
      const char c = peek();
      if (c == ' ') continue;
      if (first) {
        first = false;
        if (is_digit(c)) {
          colour.is_number = true;
          in_digits = true;
        }
      }
      if (in_digits && is_digit(c)) {
        colour.number = (colour.number * 10 + (c - '0')) % kNumberModulus;
        continue;
      }
      // Only the leading run of digits is the number; a later digit is an unnamed mark.
      in_digits = false;
      colour.marks |= mark_of(c);
    }
    return colour;
  }

  // Passes over what is left of the current element, up to and including its comma.
  // Returns false when the text ended instead.
  bool next_element() {
    while (!at_end() && peek() != ',') advance();
    if (at_end()) return false;
    advance();
    return true;
  }

 private:
  std::string_view text_;
  std::size_t pos_ = 0;
};

// A pair element: a foreground, optionally "/" and a background.
ColourPair read_pair(Reader& reader) {
  ColourPair pair;
  pair.fg = reader.read_colour();
  if (!reader.at_end() && reader.peek() == '/') {
    reader.advance();
    pair.bg = reader.read_colour();
  }
  // Intensity and blink belong to the foreground, wherever they were written; a colour
  // number keeps its own marks, since its value decides the attribute.
  if (!pair.bg.is_number) {
    constexpr std::uint16_t kMoving = Colour::kBright | Colour::kBlink;
    pair.fg.marks |= pair.bg.marks & kMoving;
    pair.bg.marks &= static_cast<std::uint16_t>(~kMoving);
  }
  return pair;
}

bool pair_empty(const ColourPair& pair) {
  return pair.fg.empty() && pair.bg.empty();
}

void append_colour(std::string& out, const Colour& colour) {
  const std::uint16_t marks = effective_marks(colour);
  for (const auto& [mark, letter] : kMarkOrder)
    if (marks & mark) out += letter;
}

void append_pair(std::string& out, const ColourPair& pair) {
  append_colour(out, pair.fg);
  if (!pair.bg.empty()) {
    out += '/';
    append_colour(out, pair.bg);
  }
}

// The low four bits of one side of a pair that holds a colour number.
int side_value(const Colour& colour) {
  if (colour.is_number) return colour.number % 16;
  int value = 0;
  if (colour.marks & Colour::kB) value += 1;
  if (colour.marks & Colour::kG) value += 2;
  if (colour.marks & Colour::kR) value += 4;
  if (colour.marks & Colour::kBright) value += 8;
  return value;
}

}  // namespace

ColourSlots initial_slots() {
  ColourSlots slots;
  slots.standard = {{Colour::kW}, {Colour::kN}};
  slots.enhanced = {{Colour::kI}, {Colour::kN}};
  slots.border = {Colour::kN};
  slots.background = {Colour::kN};
  slots.unselected = {{Colour::kI}, {Colour::kN}};
  return slots;
}

void apply_colour_string(ColourSlots& slots, std::string_view text) {
  Reader reader(text);
  ColourPair standard;
  ColourPair enhanced;
  Colour border;
  Colour background;
  ColourPair unselected;
  bool has_unselected = false;

  // Each element is read even when the text ended early: reading at the end gives empty
  // colours, which is the same as an element that was not written.
  standard = read_pair(reader);
  bool more = reader.next_element();
  if (more) {
    enhanced = read_pair(reader);
    more = reader.next_element();
  }
  if (more) {
    border = reader.read_colour();
    more = reader.next_element();
  }
  if (more) {
    background = reader.read_colour();
    more = reader.next_element();
  }
  if (more) {
    unselected = read_pair(reader);
    has_unselected = true;
  }
  // Whatever follows the fifth element is ignored.

  // Only a text of nothing but blanks and commas resets the slots; one that gives
  // no colour in any other way (a lone "/", text after five empty elements)
  // leaves them alone.
  if (text.find_first_not_of(" ,") == std::string_view::npos) {
    slots = initial_slots();
    return;
  }
  // An absent unselected element takes the enhanced element; an empty one leaves
  // the slot as it was.
  if (!has_unselected) unselected = enhanced;

  if (!pair_empty(standard)) slots.standard = standard;
  if (!pair_empty(enhanced)) slots.enhanced = enhanced;
  if (!border.empty()) slots.border = border;
  if (!background.empty()) slots.background = background;
  if (!pair_empty(unselected)) slots.unselected = unselected;
}

std::string canonical_text(const ColourSlots& slots) {
  std::string out;
  append_pair(out, slots.standard);
  out += ',';
  append_pair(out, slots.enhanced);
  out += ',';
  append_colour(out, slots.border);
  out += ',';
  append_colour(out, slots.background);
  out += ',';
  append_pair(out, slots.unselected);
  return out;
}

std::uint8_t pair_attribute(const ColourPair& pair, bool monochrome) {
  if (pair.fg.is_number || pair.bg.is_number)
    return static_cast<std::uint8_t>(16 * side_value(pair.bg) + side_value(pair.fg));

  const std::uint16_t both = pair.fg.marks | pair.bg.marks;
  if (both & Colour::kX) return 0;
  int fg = colour_bits(pair.fg.marks);
  if (both & Colour::kBright) fg |= 8;
  int bg = colour_bits(pair.bg.marks);
  // Inverse on a black background shows as black on white.
  if ((both & Colour::kI) && bg == 0) bg = 7;
  if (monochrome && (both & Colour::kU)) fg |= 1;
  const int blink = (both & Colour::kBlink) ? 1 : 0;
  return static_cast<std::uint8_t>(128 * blink + 16 * bg + fg);
}

std::uint8_t border_colour(const Colour& colour) {
  const std::uint16_t marks = effective_marks(colour);
  int value = colour_bits(marks);
  if (marks & Colour::kBright) value |= 8;
  return static_cast<std::uint8_t>(value);
}

}  // namespace ira::console
