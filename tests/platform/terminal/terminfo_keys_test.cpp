/*
 * Checks how the capabilities of a terminfo entry become a table from byte sequences to key codes,
 * and how a decoder uses that table. A lookup by capability name feeds the table builder: a small
 * map stands in for it in the first test, and entries installed on the machine supply it
 * elsewhere. Some tests look sequences up in the table directly, while another passes their bytes
 * through a decoder. The removal of padding marks from capability texts is checked on its own.
 */
#include "platform/terminal/terminfo_keys.h"

#include <unistd.h>

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "platform/terminal/terminfo.h"

namespace ira::platform::terminal {
namespace {

// The table of a named terminfo entry, read aside without disturbing the terminal
// in use; empty when the entry cannot be found.
KeyTable key_table_for_term(const std::string& term) {
  const auto entry = Terminfo::load(term.c_str(), STDOUT_FILENO);
  if (!entry) return {};
  return key_table_from_terminfo([&entry](const char* name) { return entry->raw(name); });
}

// Keys known by a scan code are numbered from 256 up, clear of the single-byte codes: scan(0x85)
// is 389.
constexpr int scan(int code) {
  return 256 + code;
}

TEST(TerminfoKeys, CapabilitiesMapToPcCodes) {
  // The made-up sequences \x1b[X2 to \x1b[X11 show that the code follows from the capability's
  // name and not from its bytes. Within a run of function keys the code falls by one per key: kf13
  // gives -10, so kf22, nine further on, gives -19.
  const std::map<std::string, std::string> entry = {
      {"kcuu1", "\x1bOA"},  {"khome", "\x1b[1~"}, {"kf1", "\x1bOP"},    {"kf2", "\x1bOQ"},
      {"kf11", "\x1b[23~"}, {"kf13", "\x1b[X2"},  {"kf22", "\x1b[X11"}, {"kf25", "\x1b[X3"},
      {"kf37", "\x1b[X4"},  {"kf49", "\x1b[X5"},  {"kf58", "\x1b[X6"},  {"kLFT5", "\x1b[X7"},
      {"kDC3", "\x1b[X8"},  {"kNXT5", "\x1b[X9"}, {"kRIT", "\x1b[X10"}, {"kbs", "\x7f"},
      {"kend", "\x1b[1~"},  // claims khome's sequence: khome keeps it
  };
  const KeyTable table = key_table_from_terminfo([&entry](const char* name) -> const char* {
    const auto it = entry.find(name);
    return it == entry.end() ? nullptr : it->second.c_str();
  });
  // The comparison is of whole tables, so an extra entry fails too. kbs has no row here because
  // its \x7f must stay out of the table, and kf25 and kf37 both lead to -20.
  const KeyTable expected = {
      {"\x1bOA", 5},           {"\x1b[1~", 1},           {"\x1bOP", 28},
      {"\x1bOQ", -1},          {"\x1b[23~", scan(0x85)}, {"\x1b[X2", -10},
      {"\x1b[X11", -19},       {"\x1b[X3", -20},         {"\x1b[X4", -20},
      {"\x1b[X5", -30},        {"\x1b[X6", -39},         {"\x1b[X7", 26},
      {"\x1b[X8", scan(0xA3)}, {"\x1b[X9", 30},          {"\x1b[X10", 4},
  };
  EXPECT_EQ(table, expected);
}

TEST(TerminfoKeys, KeysWorkUnderEveryCommonTerm) {
  // What tmux and the terminals themselves send for the keys of the key table.
  const std::vector<std::pair<std::string, int>> sequences = {
      {"\x1b[A", 5},      {"\x1bOA", 5},      {"\x1b[B", 24},      {"\x1b[D", 19},
      {"\x1b[C", 4},      {"\x1b[1~", 1},     {"\x1b[H", 1},       {"\x1bOH", 1},
      {"\x1b[4~", 6},     {"\x1b[F", 6},      {"\x1b[5~", 18},     {"\x1b[6~", 3},
      {"\x1b[2~", 22},    {"\x1b[3~", 7},     {"\x1b[1;5D", 26},   {"\x1b[1;5C", 2},
      {"\x1b[1;5H", 29},  {"\x1b[1;5F", 23},  {"\x1b[5;5~", 31},   {"\x1b[6;5~", 30},
      {"\x1bOP", 28},     {"\x1b[15~", -4},   {"\x1b[21~", -9},    {"\x1b[1;2P", -10},
      {"\x1b[1;5P", -20}, {"\x1b[1;3P", -30}, {"\x1b[21;3~", -39},
  };
  for (const char* term :
       {"xterm-256color", "tmux-256color", "screen-256color", "screen", "linux"}) {
    const KeyTable table = key_table_for_term(term);
    // An entry that cannot be found gives an empty table, so a machine without it fails here with
    // the name of the term instead of at some sequence.
    ASSERT_FALSE(table.empty()) << term;
    for (const auto& [bytes, code] : sequences) {
      KeyDecoder decoder(table);
      // Every byte is fed at time 0 and the key is popped at once, so a sequence must be complete
      // on its last byte without any time passing.
      for (char c : bytes) decoder.feed(static_cast<std::uint8_t>(c), 0);
      EXPECT_EQ(decoder.pop_key(), code) << term << ": " << bytes.substr(1);
    }
  }
}

TEST(TerminfoKeys, EntriesListTheirOwnSequences) {
  struct Case {
    const char* term;
    std::string sequence;
    int code;
  };
  const Case cases[] = {
      {"xterm-256color", "\x1b[1;5D", 26},
      {"xterm-256color", "\x1b[1;2P", -10},
      {"xterm-256color", "\x1b[1;3P", -30},
      {"xterm-256color", "\x1b[6;5~", 30},
      {"tmux-256color", "\x1b[1~", 1},
      {"tmux-256color", "\x1b[4~", 6},
      {"tmux-256color", "\x1b[1;5H", 29},
      {"screen", "\x1bOP", 28},
      {"linux", "\x1b[[A", 28},
      {"linux", "\x1b[[E", -4},
  };
  for (const Case& c : cases) {
    const KeyTable table = key_table_for_term(c.term);
    const auto it = table.find(c.sequence);
    // Stops before the iterator is dereferenced. The message drops the leading Escape so that
    // printing it does not start a control sequence.
    ASSERT_NE(it, table.end()) << c.term << ": " << c.sequence.substr(1);
    EXPECT_EQ(it->second, c.code) << c.term << ": " << c.sequence.substr(1);
  }
}

TEST(TerminfoKeys, UnknownTermGivesNoTable) {
  EXPECT_TRUE(key_table_for_term("no-such-terminal-xyz").empty());
}

TEST(TerminfoKeys, PaddingIsTakenOut) {
  struct Case {
    const char* capability;
    std::string expected;
  };
  // Only a closed $<...> is removed, wherever it stands; a lone dollar sign and an unclosed $<
  // stay as text, and a null capability reads as empty.
  const Case cases[] = {
      {"\x1b[H$<5>", "\x1b[H"}, {"$<2*/>x", "x"}, {"a$b", "a$b"},
      {"$<open", "$<open"},     {nullptr, ""},    {"\x1b[?1049l", "\x1b[?1049l"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(strip_padding(c.capability), c.expected) << (c.capability ? c.capability : "null");
  }
}

}  // namespace
}  // namespace ira::platform::terminal
