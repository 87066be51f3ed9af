// Colour-string parsing, the attribute of each pair and the canonical text.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "console/colour_string.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace ira::console;
  const std::string text(reinterpret_cast<const char*>(data), size);
  ColourSlots slots = initial_slots();
  apply_colour_string(slots, text);
  for (const ColourPair* pair : {&slots.standard, &slots.enhanced, &slots.unselected}) {
    (void)pair_attribute(*pair, false);
    (void)pair_attribute(*pair, true);
  }
  if (border_colour(slots.border) > 15) std::abort();
  const std::string canonical = canonical_text(slots);

  // A string written in letters comes back as the same five slots from its
  // canonical text, also after trailing blanks were added and removed.
  const std::string marks = "BGRWNIUXbgrwniux*+/, ";
  bool letters_only = true;
  for (char c : text)
    if (marks.find(c) == std::string::npos) letters_only = false;
  if (letters_only) {
    ColourSlots again = initial_slots();
    apply_colour_string(again, canonical + "   ");
    if (canonical_text(again) != canonical) std::abort();
    ColourSlots from_start = initial_slots();
    apply_colour_string(from_start, canonical);
    if (canonical_text(from_start) != canonical) std::abort();
  }
  return 0;
}
