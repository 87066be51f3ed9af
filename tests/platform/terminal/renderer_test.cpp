// The renderer's choice of bytes under xterm-256color: nothing for an unchanged
// grid, the glyph alone for a cell typed at the cursor, colours sent once, the
// terminal's erase and repeat where they are shorter and allowed, and line
// drawing as the entry and locale ask. That the bytes draw the right
// screen is checked by the emulator tests.
#include "platform/terminal/renderer.h"

#include <unistd.h>

#include <gtest/gtest.h>

#include <clocale>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

#include "platform/terminal/terminfo.h"

namespace ira::platform::terminal {
namespace {

std::size_t count(const std::string& text, const std::string& part) {
  std::size_t n = 0;
  for (std::size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++n;
  return n;
}

class RendererTest : public ::testing::Test {
 protected:
  void SetUp() override {
    entry_ = Terminfo::load("xterm-256color", STDOUT_FILENO);
    ASSERT_NE(entry_, nullptr);
    caps_ = load_caps(*entry_, false);
    renderer_ = std::make_unique<Renderer>(caps_, 25, 80);
    // A screen of blanks on blue, the cursor in row 5.
    for (int row = 0; row < 25; ++row) {
      for (int col = 0; col < 80; ++col) renderer_->put(row, col, text_cell(U' ', kText));
    }
    renderer_->set_cursor(5, 10, true);
    renderer_->render();
  }

  static constexpr Pen kText{7, 4, 0};
  std::unique_ptr<Terminfo> entry_;
  TerminalCaps caps_;
  std::unique_ptr<Renderer> renderer_;
};

TEST_F(RendererTest, AnUnchangedGridSendsNothing) {
  renderer_->put(5, 3, text_cell(U' ', kText));  // the same cell again
  renderer_->set_cursor(5, 10, true);
  EXPECT_EQ(renderer_->render(), "");
}

TEST_F(RendererTest, ACellTypedAtTheCursorSendsItsGlyphAlone) {
  renderer_->put(5, 10, text_cell(U'4', kText));
  renderer_->set_cursor(5, 11, true);
  const std::string first = renderer_->render();
  EXPECT_EQ(count(first, "4"), 1u) << first;
  // The colours are in force now and the cursor stands after the digit.
  renderer_->put(5, 11, text_cell(U'2', kText));
  renderer_->set_cursor(5, 12, true);
  EXPECT_EQ(renderer_->render(), "2");
  renderer_->put(5, 11, text_cell(U' ', kText));
  renderer_->set_cursor(5, 11, true);
  EXPECT_EQ(renderer_->render(), "\b \b");
}

TEST_F(RendererTest, ColoursAreSentOnlyWhereTheyChange) {
  const Pen yellow{11, 6, 0};
  renderer_->put(2, 5, text_cell(U'a', yellow));
  renderer_->put(9, 40, text_cell(U'b', yellow));
  renderer_->put(9, 41, text_cell(U'c', kText));
  renderer_->set_cursor(9, 42, true);
  const std::string out = renderer_->render();
  // Foreground and background in one SGR, each change once.
  EXPECT_EQ(count(out, "\x1b[93;46m"), 1u) << out;
  // Back to white on blue once, and no attribute reset: nothing was turned off.
  EXPECT_EQ(count(out, "\x1b[37;44m"), 1u) << out;
  EXPECT_EQ(count(out, "m"), 2u) << out;  // no other SGR
  EXPECT_EQ(count(out, caps_.sgr0), 0u) << out;
}

// A blank before a glyph on its background takes the glyph's colours with it:
// one SGR for the two.
TEST_F(RendererTest, ABlankBeforeAGlyphIsDrawnInTheGlyphsPen) {
  renderer_->put(9, 20, text_cell(U' ', Pen{7, 1, 0}));
  const std::string digits = "2,000";
  for (std::size_t i = 0; i < digits.size(); ++i) {
    renderer_->put(9, 21 + static_cast<int>(i),
                   text_cell(static_cast<unsigned char>(digits[i]), Pen{15, 1, 0}));
  }
  renderer_->set_cursor(9, 26, true);
  const std::string out = renderer_->render();
  EXPECT_EQ(count(out, "\x1b[97;41m " + digits), 1u) << out;
  EXPECT_EQ(count(out, "m"), 1u) << out;
}

// Each row starts at whichever end of its changes is nearer the cursor: a row
// drawn after one that ended at its right starts there, one line down.
TEST_F(RendererTest, ARowStartsAtTheEndOfItsChangesNearerTheCursor) {
  for (const int row : {7, 8, 9}) {
    renderer_->put(row, 10, text_cell(U'|', kText));
    renderer_->put(row, 69, text_cell(U'|', kText));
  }
  renderer_->set_cursor(5, 10, true);
  const std::string out = renderer_->render();
  // Row 7 left to right, row 8 right to left, row 9 left to right again.
  EXPECT_EQ(count(out, "|\n\b|"), 2u) << out;
  EXPECT_EQ(count(out, "|"), 6u) << out;
}

TEST_F(RendererTest, BlankRunsAreErasedAndGlyphRunsRepeated) {
  for (int col = 30; col < 80; ++col) renderer_->put(3, col, text_cell(U' ', Pen{7, 2, 0}));
  for (int col = 10; col < 30; ++col) renderer_->put(4, col, text_cell(U' ', Pen{7, 1, 0}));
  for (int col = 0; col < 40; ++col) renderer_->put(7, col, text_cell(U'-', kText));
  for (int col = 0; col < 40; ++col) renderer_->put(8, col, text_cell(U'\u2550', kText));
  renderer_->set_cursor(5, 10, true);
  const std::string out = renderer_->render();
  EXPECT_EQ(count(out, caps_.el), 1u) << out;
  EXPECT_EQ(count(out, format_capability(caps_.ech, 20)), 1u) << out;
  EXPECT_EQ(count(out, "-"), 1u) << out;
  EXPECT_EQ(count(out, format_capability(caps_.rep, 'A', 40).substr(1)), 1u) << out;
  // rep repeats one byte: a UTF-8 glyph is written out each time.
  EXPECT_EQ(count(out, "\u2550"), 40u) << out;
  EXPECT_EQ(count(out, " "), 0u) << out;
}

// rep only outside UTF-8 and after a glyph of one byte (a line of the set is one),
// where the run is long enough to gain by it; otherwise every glyph is written.
TEST(RendererRep, OnlyOutsideUtf8AfterAGlyphOfOneByte) {
  const auto entry = Terminfo::load("xterm-256color", STDOUT_FILENO);
  ASSERT_NE(entry, nullptr);
  enum class Glyph { kDash, kDoubleLine, kLineOfTheSet };
  struct Case {
    const char* what;
    bool utf8;
    Glyph glyph;
    int n;
    bool repeated;
  };
  const Case cases[] = {
      {"40 dashes outside UTF-8", false, Glyph::kDash, 40, true},
      {"40 lines of the set outside UTF-8", false, Glyph::kLineOfTheSet, 40, true},
      {"40 double lines outside UTF-8 (3 bytes each)", false, Glyph::kDoubleLine, 40, false},
      {"3 dashes outside UTF-8 (rep saves nothing)", false, Glyph::kDash, 3, false},
      {"40 dashes in UTF-8", true, Glyph::kDash, 40, false},
      {"40 lines of the set in UTF-8", true, Glyph::kLineOfTheSet, 40, false},
      {"40 double lines in UTF-8", true, Glyph::kDoubleLine, 40, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const TerminalCaps caps = load_caps(*entry, c.utf8);
    const Pen pen{7, 4, 0};
    const Cell cell = c.glyph == Glyph::kDash         ? text_cell(U'-', pen)
                      : c.glyph == Glyph::kDoubleLine ? text_cell(U'\u2550', pen)
                                                      : line_drawing_cell(caps, 'q', pen);
    Renderer renderer(caps, 25, 80);
    renderer.render();
    for (int col = 10; col < 10 + c.n; ++col) renderer.put(7, col, cell);
    renderer.set_cursor(5, 10, true);
    const std::string out = renderer.render();
    const std::string glyph(cell.text.data(), cell.length);
    EXPECT_EQ(count(out, glyph), c.repeated ? 1u : static_cast<std::size_t>(c.n)) << out;
    EXPECT_EQ(count(out, format_capability(caps.rep, 'A', c.n).substr(1)), c.repeated ? 1u : 0u)
        << out;
  }
}

// In UTF-8, a single frame's line glyphs are one byte each in the line-drawing
// set: a run of them goes there whole; a lone side stays a UTF-8 glyph, cheaper
// than switching.
TEST(RendererLines, SingleLinesUseTheLineDrawingSetInRuns) {
  std::setlocale(LC_CTYPE, "C.UTF-8");  // the glyphs are shown in one column
  const auto entry = Terminfo::load("xterm-256color", STDOUT_FILENO);
  ASSERT_NE(entry, nullptr);
  const TerminalCaps caps = load_caps(*entry, true);
  Renderer renderer(caps, 25, 80);
  renderer.render();
  const CellTable table(caps, ColourDepth::k256, true);
  renderer.put(7, 10, table.cell(0xDA, 0x17));  // corner
  for (int col = 11; col < 50; ++col) renderer.put(7, col, table.cell(0xC4, 0x17));
  renderer.put(7, 50, table.cell(0xBF, 0x17));
  renderer.put(8, 9, table.cell('a', 0x17));    // a letter: the set is left
  renderer.put(8, 10, table.cell(0xB3, 0x17));  // then a side alone
  renderer.set_cursor(5, 10, true);
  const std::string out = renderer.render();
  EXPECT_EQ(count(out, caps.smacs + "l" + std::string(39, 'q') + "k"), 1u) << out;
  EXPECT_EQ(count(out, caps.smacs), 1u) << out;
  EXPECT_EQ(count(out, "\u2500"), 0u) << out;
  EXPECT_EQ(count(out, caps.rmacs + "a\u2502"), 1u) << out;
}

// In a UTF-8 locale an entry with U8#1, or any entry while NCURSES_NO_UTF8_ACS is
// a number other than 0, draws lines as Unicode and never switches to the
// line-drawing set; elsewhere the set is used as before.
TEST(RendererLines, UnicodeLinesWhereTheEntryOrTheUserAsks) {
  struct Case {
    const char* term;
    bool utf8;
    const char* no_utf8_acs;
    bool unicode;
  };
  const Case cases[] = {
      {"linux", true, nullptr, true},
      {"screen", true, nullptr, true},
      {"screen-256color", true, nullptr, true},
      {"tmux-256color", true, nullptr, true},
      {"putty-256color", true, nullptr, true},
      {"linux", false, nullptr, false},
      {"xterm-256color", true, nullptr, false},
      {"xterm-256color", true, "1", true},
      {"xterm-256color", true, "0", false},
      {"xterm-256color", false, "1", false},
      {"vt100", true, "2", true},
  };
  std::setlocale(LC_CTYPE, "C.UTF-8");
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.term) + (c.utf8 ? " in UTF-8" : " outside UTF-8") +
                 ", NCURSES_NO_UTF8_ACS " + (c.no_utf8_acs ? c.no_utf8_acs : "unset"));
    const auto entry = Terminfo::load(c.term, STDOUT_FILENO);
    ASSERT_NE(entry, nullptr);
    const TerminalCaps caps = load_caps(*entry, c.utf8, c.no_utf8_acs);
    EXPECT_EQ(caps.unicode_lines, c.unicode);
    const CellTable table(caps, ColourDepth::kEight, c.utf8);
    Renderer renderer(caps, 25, 80);
    renderer.render();
    renderer.put(7, 10, table.cell(0xDA, 0x17));
    for (int col = 11; col < 50; ++col) renderer.put(7, col, table.cell(0xC4, 0x17));
    renderer.put(7, 50, table.cell(0xBF, 0x17));
    renderer.put(8, 10, line_drawing_cell(caps, 'x', Pen{7, 4, 0}));
    renderer.set_cursor(5, 10, true);
    const std::string out = renderer.render();
    const std::string smacs = entry->text("smacs");
    ASSERT_FALSE(smacs.empty());
    const bool switched = out.find(smacs) != std::string::npos ||
                          out.find('\x0e') != std::string::npos ||
                          out.find("\x1b(0") != std::string::npos;
    EXPECT_EQ(switched, !c.unicode) << out;
    if (c.unicode) {
      EXPECT_EQ(count(out, "\u250c"), 1u) << out;
      EXPECT_EQ(count(out, "\u2500"), 39u) << out;
      EXPECT_EQ(count(out, "\u2502"), 1u) << out;
    }
  }
}

TEST_F(RendererTest, BlanksToTheEndOfTheScreenAreErasedAtOnce) {
  for (int col = 40; col < 80; ++col) renderer_->put(10, col, text_cell(U' ', Pen{7, 1, 0}));
  for (int row = 11; row < 25; ++row) {
    for (int col = 0; col < 80; ++col) renderer_->put(row, col, text_cell(U' ', Pen{7, 1, 0}));
  }
  renderer_->set_cursor(5, 10, true);
  const std::string out = renderer_->render();
  EXPECT_EQ(count(out, caps_.ed), 1u) << out;
  EXPECT_EQ(count(out, caps_.el), 0u) << out;
  EXPECT_EQ(count(out, " "), 0u) << out;
}

TEST_F(RendererTest, AnInvalidatedTerminalIsRepaintedWhole) {
  renderer_->invalidate();
  renderer_->set_cursor(5, 10, true);
  const std::string out = renderer_->render();
  EXPECT_EQ(count(out, caps_.clear), 1u) << out;
  EXPECT_EQ(count(out, caps_.cnorm), 1u) << out;
  // Cleared in the blue of the blanks: nothing else to draw.
  EXPECT_EQ(count(out, " "), 0u) << out;
}

// An entry with synchronized output, compiled into a terminfo directory of the
// test's own: each update is one synchronized frame, and no update sends nothing.
TEST(RendererSync, EachUpdateIsOneSynchronizedFrame) {
  std::string dir = (std::filesystem::temp_directory_path() / "ira60-sync-XXXXXX").string();
  ASSERT_NE(mkdtemp(dir.data()), nullptr);
  const std::string source = dir + "/entry.src";
  std::ofstream(source) << "ira60-sync|xterm-256color with synchronized output,\n"
                           "\tSync=\\E[?2026%?%p1%{1}%-%tl%eh%;,\n\tuse=xterm-256color,\n";
  const std::string tic = "tic -x -o '" + dir + "' '" + source + "'";
  ASSERT_EQ(std::system(tic.c_str()), 0) << tic;
  setenv("TERMINFO", dir.c_str(), 1);
  const auto entry = Terminfo::load("ira60-sync", STDOUT_FILENO);
  unsetenv("TERMINFO");
  std::filesystem::remove_all(dir);
  ASSERT_NE(entry, nullptr);
  const TerminalCaps caps = load_caps(*entry, true);
  // The same updates on the entry it is built on, which lacks Sync.
  const auto plain_entry = Terminfo::load("xterm-256color", STDOUT_FILENO);
  ASSERT_NE(plain_entry, nullptr);
  const TerminalCaps plain_caps = load_caps(*plain_entry, true);
  Renderer renderer(caps, 25, 80), plain(plain_caps, 25, 80);

  const std::string begin = "\x1b[?2026h", end = "\x1b[?2026l";
  for (Renderer* r : {&renderer, &plain}) r->set_cursor(5, 10, true);
  EXPECT_EQ(renderer.render(), begin + plain.render() + end);
  for (Renderer* r : {&renderer, &plain}) {
    r->put(5, 10, text_cell(U'4', Pen{7, 4, 0}));
    r->set_cursor(5, 11, true);
  }
  EXPECT_EQ(renderer.render(), begin + plain.render() + end);
  EXPECT_EQ(renderer.render(), "");
}

// Two entries open at once each answer for themselves, delays taken out.
TEST(Terminfo, EntriesOpenSideBySideAnswerForThemselves) {
  const auto xterm = Terminfo::load("xterm-256color", STDOUT_FILENO);
  const auto vt100 = Terminfo::load("vt100", STDOUT_FILENO);
  ASSERT_NE(xterm, nullptr);
  ASSERT_NE(vt100, nullptr);
  EXPECT_EQ(xterm->number("colors"), 256);
  EXPECT_EQ(vt100->number("colors"), -1);
  EXPECT_TRUE(xterm->flag("bce"));
  EXPECT_FALSE(vt100->flag("bce"));
  EXPECT_EQ(vt100->text("el"), "\x1b[K");  // \E[K$<3> in the entry
  EXPECT_EQ(xterm->text("hpa"), "\x1b[%i%p1%dG");
  EXPECT_EQ(vt100->raw("hpa"), nullptr);
  EXPECT_EQ(Terminfo::load("no-such-terminal-xyz", STDOUT_FILENO), nullptr);
}

}  // namespace
}  // namespace ira::platform::terminal
