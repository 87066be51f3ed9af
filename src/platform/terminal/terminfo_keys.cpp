/*
 * Builds the table that turns a terminal's escape sequences into PC key codes, asking the caller's
 * lookup for one capability name after another. Two fixed lists and a counted run of kf names
 * supply the names, each tied to a key and its modifiers. One local helper drops unusable answers
 * and stores the rest. The order of the passes settles which name owns a sequence that turns up
 * twice.
 */
#include "platform/terminal/terminfo_keys.h"

#include <array>
#include <string_view>

#include "platform/terminal/pc_keys.h"

namespace ira::platform::terminal {
namespace {

struct Capability {
  std::string_view name;
  NamedKey key;
  unsigned modifiers;
};

constexpr std::array<Capability, 22> kCapabilities = {{
    {"kcuu1", NamedKey::kUp, 0},        {"kcud1", NamedKey::kDown, 0},
    {"kcub1", NamedKey::kLeft, 0},      {"kcuf1", NamedKey::kRight, 0},
    {"khome", NamedKey::kHome, 0},      {"kend", NamedKey::kEnd, 0},
    {"kpp", NamedKey::kPgUp, 0},        {"knp", NamedKey::kPgDn, 0},
    {"kich1", NamedKey::kInsert, 0},    {"kdch1", NamedKey::kDelete, 0},
    {"kcbt", NamedKey::kBackTab, 0},    {"kb2", NamedKey::kCentre, 0},
    {"kri", NamedKey::kUp, kShift},     {"kind", NamedKey::kDown, kShift},
    {"kLFT", NamedKey::kLeft, kShift},  {"kRIT", NamedKey::kRight, kShift},
    {"kHOM", NamedKey::kHome, kShift},  {"kEND", NamedKey::kEnd, kShift},
    {"kPRV", NamedKey::kPgUp, kShift},  {"kNXT", NamedKey::kPgDn, kShift},
    {"kIC", NamedKey::kInsert, kShift}, {"kDC", NamedKey::kDelete, kShift},
}};

// Extended names: these with a digit 2 to 8 appended, the modifier parameter.
constexpr std::array<Capability, 10> kModifiedCapabilities = {{
    {"kUP", NamedKey::kUp, 0},
    {"kDN", NamedKey::kDown, 0},
    {"kLFT", NamedKey::kLeft, 0},
    {"kRIT", NamedKey::kRight, 0},
    {"kHOM", NamedKey::kHome, 0},
    {"kEND", NamedKey::kEnd, 0},
    {"kPRV", NamedKey::kPgUp, 0},
    {"kNXT", NamedKey::kPgDn, 0},
    {"kIC", NamedKey::kInsert, 0},
    {"kDC", NamedKey::kDelete, 0},
}};

constexpr std::array<unsigned, 6> kFunctionKeyGroups = {0,    kShift,       kCtrl, kCtrl | kShift,
                                                        kAlt, kAlt | kShift};

}  // namespace

KeyTable key_table_from_terminfo(const CapabilityLookup& lookup) {
  KeyTable table;
  auto add = [&](const std::string& name, NamedKey key, unsigned modifiers) {
    const char* seq = lookup(name.c_str());
    // A lone ESC is refused too: as a table entry it could not be told from the Escape key itself.
    if (seq == nullptr || seq[0] != '\x1b' || seq[1] == '\0') return;
    table.emplace(seq, pc_code(key, modifiers));
  };
  for (const Capability& c : kCapabilities) add(std::string(c.name), c.key, c.modifiers);
  // kf13 gives group 1, index 0, so Shift+F1; kf63 gives group 5, index 2, so Alt+Shift+F3. A
  // limit above 72 would run past the six groups.
  for (int n = 1; n <= 63; ++n) {
    const int group = (n - 1) / 12;
    const int index = (n - 1) % 12;
    add("kf" + std::to_string(n), static_cast<NamedKey>(static_cast<int>(NamedKey::kF1) + index),
        kFunctionKeyGroups[group]);
  }
  for (const Capability& c : kModifiedCapabilities) {
    for (int parameter = 2; parameter <= 8; ++parameter) {
      // The parameter less one serves as the modifier bits: kLFT5 gives 4. This needs kShift, kAlt
      // and kCtrl to be numbered as xterm does, 1, 2 and 4.
      add(std::string(c.name) + std::to_string(parameter), c.key,
          static_cast<unsigned>(parameter - 1));
    }
  }
  return table;
}

}  // namespace ira::platform::terminal
