/*
 * Checks how INITSUP fills the settings, either from built-in defaults or from the records of
 * COLORS.MEM, and how it handles a file that cannot be opened. Helper functions build records byte
 * by byte, and expect_settings compares all settings with an expected array. INITSUP does its work
 * once per Library: a value in C_NORMCOL marks it as done, so tests needing a fresh start use a
 * new Library or leave that setting without a value. The virtual file store counts reads, which
 * shows whether the file was consulted at all.
 */
#include "screenlib/settings.h"

#include <cstring>

#include <gtest/gtest.h>

#include "screenlib/frame.h"
#include "screenlib_fixture.h"

namespace ira::screenlib {
namespace {

using namespace ira::screenlib::testing;
using console::CellBuffer;
using console::Number;
using console::Value;
using Bytes = std::vector<std::uint8_t>;
using Id = Settings::Id;

const std::string kFile(kColorsMem);

// Turns a value into text that carries its type, so that EXPECT_EQ tells the text "7" from the
// number 7 and prints a readable failure. Width and decimals count too: 2.5 with width 6 and 2
// decimals becomes "number 2.500000 (6,2)".
std::string show(const Value& v) {
  if (const auto* s = std::get_if<std::string>(&v)) return "text \"" + *s + "\"";
  if (const auto* n = std::get_if<Number>(&v))
    return "number " + std::to_string(n->value) + " (" + std::to_string(n->width) + "," +
           std::to_string(n->decimals) + ")";
  if (const auto* b = std::get_if<bool>(&v)) return *b ? "true" : "false";
  if (const auto* d = std::get_if<console::Date>(&v)) return "date " + std::to_string(d->day);
  return "no value";
}

// A 32-byte record header; the bytes that are not examined hold noise.
Bytes header(std::string_view name, std::uint8_t type, std::uint8_t b16 = 0, std::uint8_t b17 = 0) {
  Bytes h(32, 0xEE);
  // The name field is 11 bytes. A shorter name is followed by NULs, while one of 11 characters
  // fills the field and has no terminator.
  std::fill(h.begin(), h.begin() + 11, 0);
  std::memcpy(h.data(), name.data(), std::min<std::size_t>(name.size(), 11));
  h[11] = type;
  h[16] = b16;
  h[17] = b17;
  return h;
}

Bytes cat(std::initializer_list<Bytes> parts) {
  Bytes all;
  for (const Bytes& p : parts) all.insert(all.end(), p.begin(), p.end());
  return all;
}

// The eight data bytes of a date: its day number as a little-endian double.
Bytes date_bytes(double day) {
  Bytes b(8);
  std::memcpy(b.data(), &day, 8);
  return b;
}

Bytes text_record(std::string_view name, std::string_view text, std::uint8_t type = 'C') {
  // The stored length includes the closing NUL and is split into a low and a high byte. "W/R"
  // gives 4; 300 characters give 301, which is 0x2D in byte 16 and 0x01 in byte 17. Two bytes
  // limit the text to 65534 characters.
  const std::size_t length = text.size() + 1;
  Bytes r = header(name, type, static_cast<std::uint8_t>(length & 0xFF),
                   static_cast<std::uint8_t>(length >> 8));
  r.insert(r.end(), text.begin(), text.end());
  r.push_back(0);
  return r;
}

Bytes number_record(std::string_view name, double value, std::uint8_t width,
                    std::uint8_t decimals) {
  Bytes r = header(name, 'N', width, decimals);
  // A number uses header bytes 16 and 17 for width and decimals, not for a length, since its data
  // is a fixed eight bytes. The shifts write the low byte first.
  std::uint64_t bits;
  std::memcpy(&bits, &value, 8);
  for (int i = 0; i < 8; ++i) r.push_back(static_cast<std::uint8_t>(bits >> (8 * i)));
  return r;
}

Bytes logical_record(std::string_view name, std::uint8_t byte) {
  Bytes r = header(name, 'L');
  r.push_back(byte);
  return r;
}

// What INITSUP leaves after a file without records: the three repairs, false elsewhere.
std::array<Value, Settings::kCount> after_empty_file() {
  // The order must follow Settings::Id, because expect_settings and the file cases use the Id as
  // the index into this array.
  return {Value{false}, Value{false}, Value{false}, Value{false}, txt(std::string(kDefaultFrame)),
          num(7),       num(1),       Value{false}};
}

void expect_settings(const Settings& s, const std::array<Value, Settings::kCount>& expected,
                     const std::string& what) {
  // Every setting must be marked as existing, including those that hold false or no value.
  for (int i = 0; i < Settings::kCount; ++i) {
    const auto id = static_cast<Id>(i);
    EXPECT_EQ(show(s[id]), show(expected[static_cast<std::size_t>(i)]))
        << what << ": " << Settings::kNames[static_cast<std::size_t>(i)];
    EXPECT_TRUE(s.exists[static_cast<std::size_t>(i)]);
  }
}

struct SettingsTest : LibraryTest {};
struct MonochromeSettingsTest : LibraryTest {
  // Passing false gives the machine on which INITSUP picks the monochrome defaults.
  MonochromeSettingsTest() : LibraryTest(false) {}
};

TEST_F(SettingsTest, ColourDefaultsWithoutAFile) {
  EXPECT_TRUE(lib.INITSUP());
  // The frame is spelled out in bytes here rather than taken from kDefaultFrame, so an accidental
  // change of that constant fails this test.
  expect_settings(lib.settings(),
                  {txt("W/B,GR+/R,,,W/N"), txt("W/B,N/R,,,W/N"), txt("N/BG,N/W,,,BG+/N"),
                   txt("N/BG,W+/N,,,BG+/N"), txt("\xDA\xC4\xBF\xB3\xD9\xC4\xC0\xB3 "), num(7),
                   num(1), Value{true}},
                  "colour defaults");
  // Looking for a file that is absent does not count as a read.
  EXPECT_EQ(vp.files.reads(), 0);
}

TEST_F(MonochromeSettingsTest, MonochromeDefaultsAndTheFileIsNotRead) {
  // The record is valid and would change C_POPCOL on a colour machine, so the defaults below show
  // that it was ignored.
  vp.files.put(kFile, text_record("C_POPCOL", "W/R"));
  EXPECT_TRUE(lib.INITSUP());
  expect_settings(lib.settings(),
                  {txt("w/n,n/w,,,+w/n"), txt("w/n,n/w,,,n/w"), txt("n/w,+w/n,,,w/n"),
                   txt("n/w,w/n"), txt(std::string(kDefaultFrame)), num(0), num(1), Value{true}},
                  "monochrome defaults");
  EXPECT_EQ(vp.files.reads(), 0);
}

TEST_F(SettingsTest, FirstCallSetsTheTypeAheadCapacityDiscardingWaitingKeys) {
  // Keys typed while the program is busy reach the type-ahead buffer only through poll(). The
  // assertion after it makes sure there is something to discard.
  vp.keyboard.type("abc", /*while_busy=*/true);
  con.type_ahead().poll();
  ASSERT_EQ(con.type_ahead().keys_waiting(), 3u);
  lib.INITSUP();
  EXPECT_EQ(con.type_ahead().keys_waiting(), 0u);
  EXPECT_EQ(con.type_ahead().capacity(), 100);
}

TEST_F(SettingsTest, SecondCallChangesNothing) {
  lib.INITSUP();
  // Everything a repeated initialisation would touch is altered first: two settings, the capacity
  // and the file. If the second call did any work, at least one of them would change back or the
  // read count would rise.
  lib.settings().C_POPCOL = txt("R/G");
  lib.settings().C_SHADPOS = num(9);
  con.type_ahead().set_capacity(5);
  vp.files.put(kFile, text_record("C_POPCOL", "W/R"));
  EXPECT_TRUE(lib.INITSUP());
  EXPECT_EQ(show(lib.settings().C_POPCOL), show(txt("R/G")));
  EXPECT_EQ(show(lib.settings().C_SHADPOS), show(num(9)));
  EXPECT_EQ(con.type_ahead().capacity(), 5);
  EXPECT_EQ(vp.files.reads(), 0);
}

TEST_F(SettingsTest, ExistingSettingsKeepTheirValue) {
  // The value and its exists flag are set together before the first call. The file is empty, so
  // INITSUP's own filling in is the only thing that could replace the frame.
  lib.settings().C_FRAME = txt("ABCDEFGHI");
  lib.settings().exists[Id::kFrame] = true;
  vp.files.put(kFile, {});
  lib.INITSUP();
  EXPECT_EQ(show(lib.settings().C_FRAME), show(txt("ABCDEFGHI")));
}

// An empty list of changes means that the file must have no effect beyond that of an empty one.
struct FileCase {
  std::string what;
  Bytes file;
  std::vector<std::pair<Id, Value>> changes;  // from what an empty file leaves
};

// Names match without regard to case, blanks around them are ignored, and only ten characters
// count, so "C_NORMMENUX" sets C_NORMMENU. A text in C_SHADATT or C_SHADPOS is replaced by the
// default number, while a colour setting keeps a number as it is.
TEST_F(SettingsTest, ColorsMemRecords) {
  const std::string frame9 = "ABCDEFGHI";
  // Many cases put a good record after an odd one, to check that reading goes on at the right
  // byte: an unknown type or a zero-length text takes only its 32-byte header, a date takes eight
  // bytes more. The type 0xC3 is 'C' (0x43) with bit 7 set. In the 64 KiB case the first record
  // takes 32 + 65501 = 65533 bytes, leaving three bytes of the 65536 for the next header, so
  // C_SHADPOS keeps its default.
  const FileCase cases[] = {
      {"empty file", {}, {}},
      {"lower-case name", text_record("c_popcol", "W/R"), {{Id::kPopCol, txt("W/R")}}},
      {"text for C_SHADATT is repaired", text_record("c_shadatt", "7"), {}},
      {"text for C_SHADPOS is repaired", text_record("C_SHADPOS", "3"), {}},
      {"name padded with blanks", text_record("C_FRAME    ", frame9), {{Id::kFrame, txt(frame9)}}},
      {"leading blanks", text_record(" \t\nC_POPCOL", "W/R"), {{Id::kPopCol, txt("W/R")}}},
      {"ten characters count", text_record("C_NORMMENUX", "W/G"), {{Id::kNormMenu, txt("W/G")}}},
      {"unknown name", text_record("C_OTHER", "W/G"), {}},
      {"number", number_record("C_SHADPOS", 3, 10, 0), {{Id::kShadPos, Value{Number{3, 10, 0}}}}},
      {"number for a colour",
       number_record("C_POPCOL", 2.5, 6, 2),
       {{Id::kPopCol, Value{Number{2.5, 6, 2}}}}},
      {"logical 2 is true", logical_record("C_XPLODE", 2), {{Id::kXplode, Value{true}}}},
      {"logical 0 is false", logical_record("C_NORMCOL", 0), {{Id::kNormCol, Value{false}}}},
      {"type letter with bit 7",
       text_record("C_POPMENU", "B/W", 0xC3),
       {{Id::kPopMenu, txt("B/W")}}},
      {"later record wins",
       cat({text_record("C_POPCOL", "W/R"), text_record("C_POPCOL", "G/N")}),
       {{Id::kPopCol, txt("G/N")}}},
      {"the last data byte ends the text, whatever it is",
       cat({header("C_POPCOL", 'C', 4), {'W', '/', 'R', 'x'}}),
       {{Id::kPopCol, txt("W/R")}}},
      {"a text may hold NUL",
       cat({header("C_POPCOL", 'C', 4), {'A', 0, 'B', 0}}),
       {{Id::kPopCol, txt(std::string("A\0B", 3))}}},
      {"unknown type letter: no data, no value",
       cat({header("C_NORMCOL", 'X', 5), text_record("C_POPCOL", "W/R")}),
       {{Id::kNormCol, Value{}}, {Id::kPopCol, txt("W/R")}}},
      {"date: eight bytes, a date",
       cat({header("C_NORMMENU", 'D'), date_bytes(2451545), text_record("C_POPCOL", "W/R")}),
       {{Id::kNormMenu, Value{console::Date{2451545}}}, {Id::kPopCol, txt("W/R")}}},
      {"one-byte tail", cat({text_record("C_POPCOL", "W/R"), {0x1A}}), {{Id::kPopCol, txt("W/R")}}},
      {"zero-length text is skipped",
       cat({header("C_POPMENU", 'C', 0, 0), text_record("C_POPCOL", "W/R")}),
       {{Id::kPopCol, txt("W/R")}}},
      {"text cut short ends the reading",
       cat({text_record("C_POPCOL", "W/R"), header("C_POPMENU", 'C', 10), Bytes(5, 'x')}),
       {{Id::kPopCol, txt("W/R")}}},
      {"number cut short is not applied",
       cat({number_record("C_SHADPOS", 3, 10, 0), header("C_SHADPOS", 'N', 10), Bytes(7, 0)}),
       {{Id::kShadPos, Value{Number{3, 10, 0}}}}},
      {"length from both bytes",
       cat({text_record("C_POPCOL", std::string(300, 'w'))}),
       {{Id::kPopCol, txt(std::string(300, 'w'))}}},
      {"only the first 64 KiB are read: a record past them is not there",
       cat({text_record("C_POPCOL", std::string(65500, 'w')),
            number_record("C_SHADPOS", 3, 10, 0)}),
       {{Id::kPopCol, txt(std::string(65500, 'w'))}}},
  };
  for (const auto& c : cases) {
    // Each case needs its own machine, console and library, because a second INITSUP on the same
    // library would leave the earlier settings in place.
    platform::virt::VirtualPlatform machine;
    console::Console console(machine.services);
    Library library(console);
    machine.files.put(kFile, c.file);
    EXPECT_TRUE(library.INITSUP());
    auto expected = after_empty_file();
    // Starts from the result of an empty file and overwrites just the settings this case names.
    for (const auto& [id, value] : c.changes) expected[static_cast<std::size_t>(id)] = value;
    expect_settings(library.settings(), expected, c.what);
    EXPECT_EQ(console.type_ahead().capacity(), 100) << c.what;
  }
}

// Every prefix of a file applies exactly the records that lie wholly inside it.
TEST(ReadColorsMemTest, APrefixAppliesOnlyItsCompleteRecords) {
  const Bytes r1 = text_record("C_POPCOL", "W/R");
  const Bytes r2 = number_record("C_SHADPOS", 3, 10, 0);
  const Bytes r3 = logical_record("C_XPLODE", 1);
  const Bytes file = cat({r1, r2, r3});
  // The records are 36, 40 and 33 bytes long, so the settings appear at prefixes of 36, 76 and 109
  // bytes. The loop includes the full size, as the last record is complete only there.
  for (std::size_t n = 0; n <= file.size(); ++n) {
    // A new Settings for each prefix keeps values of a shorter prefix from passing as results of
    // this one. Calling read_colors_mem directly also leaves out INITSUP's defaults and repairs,
    // which would hide a record that was not applied.
    Settings s;
    read_colors_mem(std::span(file).first(n), s);
    EXPECT_EQ(console::is_text(s.C_POPCOL), n >= r1.size()) << "prefix " << n;
    EXPECT_EQ(console::is_number(s.C_SHADPOS), n >= r1.size() + r2.size()) << "prefix " << n;
    EXPECT_EQ(console::is_logical(s.C_XPLODE), n == file.size()) << "prefix " << n;
  }
}

// Any type of value in C_NORMCOL marks the settings as initialised, so the second call must not
// read the file again.
TEST_F(SettingsTest, ADateInNormcolIsAValue) {
  vp.files.put(kFile, cat({header("C_NORMCOL", 'D'), date_bytes(2451545)}));
  lib.INITSUP();
  lib.INITSUP();
  EXPECT_EQ(vp.files.reads(), 1);
  EXPECT_EQ(show(lib.settings().C_NORMCOL), show(Value{console::Date{2451545}}));
}

TEST_F(SettingsTest, ValuelessNormcolMakesTheNextCallInitialiseAgain) {
  // Each read takes the next result in the list. The first has an unknown type letter and so
  // leaves C_NORMCOL without a value; the second gives it a text.
  vp.files.put_results(kFile, {platform::ReadResult{header("C_NORMCOL", 'X')},
                               platform::ReadResult{text_record("C_NORMCOL", "W/R")}});
  lib.INITSUP();
  EXPECT_FALSE(console::has_value(lib.settings().C_NORMCOL));
  // A different capacity and two waiting keys make the effect of the second initialisation
  // visible.
  con.type_ahead().set_capacity(5);
  vp.keyboard.type("ab", /*while_busy=*/true);
  con.type_ahead().poll();

  lib.INITSUP();  // reads the file again and sets the capacity again
  EXPECT_EQ(vp.files.reads(), 2);
  EXPECT_EQ(show(lib.settings().C_NORMCOL), show(txt("W/R")));
  EXPECT_EQ(con.type_ahead().capacity(), 100);
  EXPECT_EQ(con.type_ahead().keys_waiting(), 0u);

  // C_NORMCOL now holds a text, so this third call does nothing.
  lib.INITSUP();
  EXPECT_EQ(vp.files.reads(), 2);
}

TEST_F(SettingsTest, OpenFailurePromptsAndYRetries) {
  // A ReadResult made from a number is an open error with that code, which the prompt shows in
  // brackets; one made from bytes is the file's content.
  vp.files.put_results(
      kFile, {platform::ReadResult{13}, platform::ReadResult{text_record("C_POPCOL", "W/R")}});
  std::string prompt_row;
  // The callback copies row 0 while the prompt is waiting, since the row is blank again
  // afterwards. The "x" is neither answer and must be passed over without another read.
  vp.keyboard.then([&] { prompt_row = row_text(con.screen().cells(), 0); }).type("xY");
  lib.INITSUP();
  EXPECT_TRUE(text_at(prompt_row, 0, "Proc INITSUP line 1, open error COLORS.MEM (13)"));
  // The message fills columns 0 to 46 and the question starts at column 65, which leaves 18 blanks
  // between them.
  EXPECT_EQ(prompt_row.substr(47, 18), std::string(18, ' '));
  EXPECT_TRUE(text_at(prompt_row, 65, "Retry? (Y/N)"));
  EXPECT_EQ(row_text(con.screen().cells(), 0), std::string(CellBuffer::kCols, ' '));
  EXPECT_EQ(vp.files.reads(), 2);
  EXPECT_EQ(show(lib.settings().C_POPCOL), show(txt("W/R")));
}

// The prompt routes output to the screen for good, whatever the routing was.
TEST_F(SettingsTest, OpenFailurePromptRoutesOutputToTheScreen) {
  vp.files.put_results(
      kFile, {platform::ReadResult{13}, platform::ReadResult{text_record("C_POPCOL", "W/R")}});
  con.printer().route_to_printer();
  vp.keyboard.type("Y");
  lib.INITSUP();
  EXPECT_FALSE(con.printer().routed_to_printer());
}

TEST_F(SettingsTest, OpenFailurePromptAnsweredNEndsTheProgram) {
  // The single error result serves both reads: lower-case "y" retries and fails again, then "n"
  // ends the program by throwing ProgramEnd. That makes two reads.
  vp.files.put_results(kFile, {platform::ReadResult{21}});
  std::string prompt_row;
  vp.keyboard.then([&] { prompt_row = row_text(con.screen().cells(), 0); }).type("y").type("n");
  EXPECT_THROW(lib.INITSUP(), console::ProgramEnd);
  EXPECT_TRUE(text_at(prompt_row, 0, "Proc INITSUP line 1, open error COLORS.MEM (21)"));
  EXPECT_EQ(vp.files.reads(), 2);
}

// A file removed while the prompt shows is simply absent at the retry: the
// built-in colours, not the open error for ever.
TEST_F(SettingsTest, FileGoneByTheRetryGivesTheColourDefaults) {
  vp.files.put_results(kFile, {platform::ReadResult{21}});
  int prompts = 0;
  vp.keyboard
      .then([&] {
        ++prompts;
        // The removal happens during the wait, before "Y" is delivered, so the retry finds no
        // file. The read count therefore stays at 1, and a single prompt shows that the error did
        // not come back.
        vp.files.remove(kFile);
      })
      .type("Y");
  EXPECT_TRUE(lib.INITSUP());
  EXPECT_EQ(prompts, 1);
  EXPECT_EQ(vp.files.reads(), 1);
  EXPECT_EQ(row_text(con.screen().cells(), 0), std::string(CellBuffer::kCols, ' '));
  expect_settings(
      lib.settings(),
      {txt("W/B,GR+/R,,,W/N"), txt("W/B,N/R,,,W/N"), txt("N/BG,N/W,,,BG+/N"),
       txt("N/BG,W+/N,,,BG+/N"), txt(std::string(kDefaultFrame)), num(7), num(1), Value{true}},
      "colour defaults after the retry");
  EXPECT_EQ(con.type_ahead().capacity(), 100);
}

}  // namespace
}  // namespace ira::screenlib
