#include "platform/terminal/key_decoder.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace ira::platform::terminal {
namespace {

constexpr int scan(int code) {
  return 256 + code;
}

// Feeds the bytes at one moment, lets the escape timeout pass, and collects the keys.
std::vector<int> decode(KeyDecoder& decoder, const std::string& bytes, std::int64_t at_ms = 0) {
  for (char c : bytes) decoder.feed(static_cast<std::uint8_t>(c), at_ms);
  decoder.expire(at_ms + KeyDecoder::kEscapeTimeoutMs);
  std::vector<int> keys;
  while (const auto key = decoder.pop_key()) keys.push_back(*key);
  return keys;
}

std::string printable(const std::string& bytes) {
  std::string out;
  for (char c : bytes) {
    const auto b = static_cast<unsigned char>(c);
    if (b == 0x1B) {
      out += "ESC ";
    } else if (b < 0x20 || b >= 0x7F) {
      static constexpr char kHex[] = "0123456789ABCDEF";
      out += std::string("\\x") + kHex[b >> 4] + kHex[b & 0xF] + " ";
    } else {
      out += c;
    }
  }
  return out;
}

struct Case {
  std::string bytes;
  std::vector<int> keys;
};

void expect_all(const std::vector<Case>& cases, bool utf8 = true) {
  for (const Case& c : cases) {
    KeyDecoder decoder({}, utf8);
    EXPECT_EQ(decode(decoder, c.bytes), c.keys) << "bytes: " << printable(c.bytes);
  }
}

TEST(KeyDecoder, CharactersAndControlKeys) {
  expect_all({
      {"a", {'a'}},
      {"Z9 ~", {'Z', '9', ' ', '~'}},
      {"\r", {13}},
      {"\t", {9}},
      {"\x7f", {8}},
      {"\x08", {8}},
      {"\x03", {3}},   // Ctrl+C, as PgDn
      {"\x13", {19}},  // Ctrl+S
      {"\x11", {17}},  // Ctrl+Q
      {"\x1a", {26}},  // Ctrl+Z
      {"\x17", {23}},  // Ctrl+W
      {"\n", {10}},    // Ctrl+J
      {std::string(1, '\0'), {scan(0x03)}},
  });
}

TEST(KeyDecoder, CursorAndEditingKeysInBothCursorModes) {
  expect_all({
      {"\x1b[A", {5}},          {"\x1bOA", {5}},  {"\x1b[B", {24}},  {"\x1bOB", {24}},
      {"\x1b[C", {4}},          {"\x1bOC", {4}},  {"\x1b[D", {19}},  {"\x1bOD", {19}},
      {"\x1b[H", {1}},          {"\x1bOH", {1}},  {"\x1b[F", {6}},   {"\x1bOF", {6}},
      {"\x1b[1~", {1}},         {"\x1b[7~", {1}}, {"\x1b[4~", {6}},  {"\x1b[8~", {6}},
      {"\x1b[2~", {22}},        {"\x1b[3~", {7}}, {"\x1b[5~", {18}}, {"\x1b[6~", {3}},
      {"\x1b[Z", {scan(0x0F)}},
  });
}

TEST(KeyDecoder, ModifiedCursorKeys) {
  expect_all({
      {"\x1b[1;5D", {26}},         {"\x1b[1;5C", {2}},
      {"\x1b[1;5H", {29}},         {"\x1b[1;5F", {23}},
      {"\x1b[1;5~", {29}},         {"\x1b[4;5~", {23}},
      {"\x1b[5;5~", {31}},         {"\x1b[6;5~", {30}},
      {"\x1b[1;5A", {scan(0x8D)}}, {"\x1b[1;5B", {scan(0x91)}},
      {"\x1b[2;5~", {scan(0x92)}}, {"\x1b[3;5~", {scan(0x93)}},
      {"\x1b[1;2A", {5}},          {"\x1b[1;2D", {19}},  // Shift alone changes nothing
      {"\x1b[1;6D", {26}},                               // Ctrl+Shift counts as Ctrl
      {"\x1b[1;3D", {scan(0x9B)}}, {"\x1b[1;3A", {scan(0x98)}},
      {"\x1b[1;7D", {scan(0x9B)}},  // Ctrl+Alt counts as Alt
      {"\x1b[3;3~", {scan(0xA3)}}, {"\x1b[1;3H", {scan(0x97)}},
      {"\x1b[1;9C", {scan(0x9D)}},  // Meta counts as Alt
  });
}

TEST(KeyDecoder, FunctionKeysAndTheirModifiers) {
  expect_all({
      {"\x1bOP", {28}},
      {"\x1bOQ", {-1}},
      {"\x1bOR", {-2}},
      {"\x1bOS", {-3}},
      {"\x1b[11~", {28}},
      {"\x1b[12~", {-1}},
      {"\x1b[15~", {-4}},
      {"\x1b[17~", {-5}},
      {"\x1b[21~", {-9}},
      {"\x1b[23~", {scan(0x85)}},
      {"\x1b[24~", {scan(0x86)}},
      {"\x1b[[A", {28}},
      {"\x1b[[B", {-1}},
      {"\x1b[[E", {-4}},
      {"\x1b[1;2P", {-10}},
      {"\x1b[1;2S", {-13}},
      {"\x1b[15;2~", {-14}},
      {"\x1b[21;2~", {-19}},
      {"\x1bO2P", {-10}},
      {"\x1b[1;5P", {-20}},
      {"\x1b[21;5~", {-29}},
      {"\x1b[1;6Q", {-21}},
      {"\x1b[1;3P", {-30}},
      {"\x1b[18;3~", {-36}},
      {"\x1b[21;3~", {-39}},
      {"\x1b[24;5~", {scan(0x8A)}},
      {"\x1b[23;3~", {scan(0x8B)}},
  });
}

TEST(KeyDecoder, KeypadInApplicationMode) {
  expect_all({
      {"\x1bOM", {13}},
      {"\x1bOX", {'='}},
      {"\x1bOj", {'*'}},
      {"\x1bOk", {'+'}},
      {"\x1bOn", {'.'}},
      {"\x1bOp", {'0'}},
      {"\x1bOy", {'9'}},
      {"\x1bOZ", {}},  // Shift+Tab has only the CSI form
  });
}

TEST(KeyDecoder, AltWithACharacterGivesItsScanCode) {
  expect_all({
      {"\x1bx", {scan(0x2D)}},
      {"\x1bX", {scan(0x2D)}},
      {"\x1b"
       "c",
       {scan(0x2E)}},
      {"\x1bq", {scan(0x10)}},
      {"\x1bm", {scan(0x32)}},
      {"\x1b"
       "1",
       {scan(0x78)}},
      {"\x1b"
       "0",
       {scan(0x81)}},
      {"\x1b!", {scan(0x78)}},
      {"\x1b=", {scan(0x83)}},
      {"\x1b\x7f", {scan(0x0E)}},
      {"\x1b\r", {scan(0x1C)}},
      {"\x1b\x01", {scan(0x1E)}},
      {"\x1b ", {' '}},
      {"\x1b\xc3\xa9"
       "a",
       {'a'}},  // Alt+é has no PC code: dropped whole
  });
}

TEST(KeyDecoder, Utf8IsMappedBackToCodePage437) {
  expect_all({
      {"\xc3\xa9", {0x82}},      // é
      {"\xe2\x94\x82", {0xB3}},  // │
      {"\xc3\x9f", {0xE1}},      // ß
      {"\xc2\xa0", {0xFF}},      // no-break space
      {"\xc3\xb1\xc3\x91", {0xA4, 0xA5}},
      {"\xe2\x82\xac", {}},      // € has no code
      {"\xe2\x98\xba", {}},      // ☺ would pose as Ctrl+A
      {"\xf0\x9f\x98\x80", {}},  // an emoji
      {"\xc3(", {'('}},          // a broken character is dropped, the byte kept
      {"\x80x", {'x'}},          // a stray continuation byte
      {"\xc0\x80", {}},          // overlong
      {"\xed\xa0\x80", {}},      // a surrogate
  });
}

TEST(KeyDecoder, NonUtf8InputIsLatin1) {
  expect_all({{"\xe9", {0x82}}, {"\xa0", {0xFF}}, {"\x80", {}}, {"\x1b[A", {5}}}, false);
}

TEST(KeyDecoder, UnknownSequencesAreSwallowedWhole) {
  expect_all({
      {"\x1b[?1;2c", {}},  // a device attributes report
      {"\x1b[200~", {}},   // bracketed paste start
      {"\x1b[99~", {}},
      {"\x1b[1;5Y", {}},
      {"\x1b[12;34;56H", {}},
      {"\x1b[5A", {}},
      {"\x1bOz", {}},
      {"\x1b[[Z", {}},
      {"a\x1b[99~b", {'a', 'b'}},
      {"\x1b[" + std::string(100, '1') + "~c", {'c'}},
      {"\x1b[1;\r", {13}},  // a control byte breaks the sequence and counts itself
  });
}

TEST(KeyDecoder, SeveralKeysInOneRead) {
  expect_all({
      {"\x1b[A\x1b[B", {5, 24}},
      {"\x1b\x1b", {27, 27}},
      {"\x1b\x1b[A", {27, 5}},
      {"ab\x1b[1;5Dc", {'a', 'b', 26, 'c'}},
      {"\x1b[A\xc3\xa9\r", {5, 0x82, 13}},
  });
}

TEST(KeyDecoder, LoneEscapeIsAKeyOnlyAfterTheTimeout) {
  KeyDecoder decoder;
  decoder.feed(0x1B, 1000);
  EXPECT_EQ(decoder.expiry_ms(), 1000 + KeyDecoder::kEscapeTimeoutMs);
  decoder.expire(1000 + KeyDecoder::kEscapeTimeoutMs - 1);
  EXPECT_FALSE(decoder.has_key());
  decoder.expire(1000 + KeyDecoder::kEscapeTimeoutMs);
  EXPECT_EQ(decoder.pop_key(), 27);
  EXPECT_EQ(decoder.pop_key(), std::nullopt);
  EXPECT_EQ(decoder.expiry_ms(), std::nullopt);
}

TEST(KeyDecoder, TimedPieces) {
  struct Piece {
    std::string bytes;
    std::int64_t at_ms;
  };
  struct TimedCase {
    const char* what;
    std::vector<Piece> pieces;
    std::vector<int> keys;
  };
  const TimedCase cases[] = {
      {"a sequence in pieces, each within the timeout",
       {{"\x1b", 0}, {"[1", 20}, {";5", 40}, {"D", 60}},
       {26}},
      {"UTF-8 split across reads", {{"\xe2", 0}, {"\x94", 10}, {"\x82", 20}}, {0xB3}},
      {"an arrow key split by 60 ms is one key", {{"\x1b[", 0}, {"D", 60}}, {19}},
      {"an arrow key split after its Escape by 60 ms", {{"\x1b", 0}, {"[D", 60}}, {19}},
      {"Escape, then [A too late to belong to it", {{"\x1b", 0}, {"[A", 100}}, {27, '[', 'A'}},
      {"ESC [ alone is Alt+[", {{"\x1b[", 0}}, {scan(0x1A)}},
      {"ESC O alone is Alt+O", {{"\x1bO", 0}}, {scan(0x18)}},
      {"a sequence cut short is swallowed", {{"\x1b[1;5", 0}, {"D", 150}}, {'D'}},
      {"a character cut short is dropped", {{"\xc3", 0}, {"\xa9", 150}}, {}},
      {"a mouse report cut short is dropped", {{"\x1b[M ", 0}, {"!a", 150}}, {'!', 'a'}},
  };
  for (const TimedCase& c : cases) {
    KeyDecoder decoder;
    std::int64_t last = 0;
    for (const Piece& p : c.pieces) {
      for (char b : p.bytes) decoder.feed(static_cast<std::uint8_t>(b), p.at_ms);
      last = p.at_ms;
    }
    decoder.expire(last + 1000);
    std::vector<int> keys;
    while (const auto key = decoder.pop_key()) keys.push_back(*key);
    EXPECT_EQ(keys, c.keys) << c.what;
  }
}

// ESCDELAY gives the timeout in milliseconds; a lone Escape waits that long and
// no longer, and a sequence split by less is still one key.
TEST(KeyDecoder, EscapeTimeoutFromEscdelay) {
  struct EscdelayCase {
    const char* escdelay;
    std::int64_t timeout_ms;
  };
  const EscdelayCase cases[] = {
      {nullptr, 100}, {"", 100},    {"250", 250},  {"0", 0},     {"10", 10},
      {"-5", 100},    {"abc", 100}, {"12ms", 100}, {" 40", 100}, {"99999999999", 100},
  };
  for (const EscdelayCase& c : cases) {
    EXPECT_EQ(escape_timeout_ms(c.escdelay), c.timeout_ms)
        << "ESCDELAY=" << (c.escdelay ? c.escdelay : "(unset)");
  }
  for (const std::int64_t timeout : {std::int64_t{10}, std::int64_t{250}}) {
    SCOPED_TRACE("timeout " + std::to_string(timeout) + " ms");
    KeyDecoder decoder({}, true, timeout);
    decoder.feed(0x1B, 1000);
    decoder.expire(1000 + timeout - 1);
    EXPECT_FALSE(decoder.has_key());
    decoder.expire(1000 + timeout);
    EXPECT_EQ(decoder.pop_key(), 27);
    // Split by 60 ms: one Left key within 250 ms, Escape and "[D" within 10.
    decoder.feed(0x1B, 2000);
    decoder.feed('[', 2060);
    decoder.feed('D', 2060);
    decoder.expire(3000);
    std::vector<int> keys;
    while (const auto key = decoder.pop_key()) keys.push_back(*key);
    const std::vector<int> expected =
        timeout > 60 ? std::vector<int>{19} : std::vector<int>{27, '[', 'D'};
    EXPECT_EQ(keys, expected);
  }
  // A timeout of 0 still keeps bytes of one read together.
  KeyDecoder immediate({}, true, 0);
  EXPECT_EQ(decode(immediate, "\x1b[D"), std::vector<int>{19});
}

// Mouse reports left on by an earlier program are read whole and dropped: none
// of their bytes reaches a field (two X10 clicks once typed "22" twice).
TEST(KeyDecoder, MouseReportsAreDroppedWhole) {
  expect_all({
      {"\x1b[M 22\x1b[M#22", {}},  // X10: press and release
      {"\x1b[M \xff\xfe"
       "a",
       {'a'}},  // X10 past column 94
      {"\x1b[M \xc3"
       "!a",
       {'a'}},  // X10 whose column byte looks like UTF-8
      {"\x1b[M \xc3\xa9\xc2\x80"
       "a",
       {'a'}},                                 // the UTF-8 form past column 95
      {"\x1b[<0;10;5M\x1b[<0;10;5ma", {'a'}},  // SGR press and release
      {"\x1b[<35;300;200M1", {'1'}},           // SGR motion
      {"\x1b[32;10;5M\x1b[35;10;5Mb", {'b'}},  // urxvt
      {"\x1b[I\x1b[Oc", {'c'}},                // focus in and out
  });
  // Where the terminal names a key by ESC [ M, it stays that key.
  KeyDecoder decoder({{"\x1b[M", scan(0x3B)}});
  EXPECT_EQ(decode(decoder, "\x1b[M22"), (std::vector<int>{scan(0x3B), '2', '2'}));
}

TEST(KeyDecoder, TerminfoSequencesComeFirst) {
  // A terminal whose entry gives its own meaning to sequences.
  KeyDecoder decoder({{"\x1b[25~", -10}, {"\x1b[A", 6}, {"\x1b[[Z", 99}});
  EXPECT_EQ(decode(decoder, "\x1b[25~\x1b[A\x1b[[Z\x1b[B"), (std::vector<int>{-10, 6, 99, 24}));
}

}  // namespace
}  // namespace ira::platform::terminal
