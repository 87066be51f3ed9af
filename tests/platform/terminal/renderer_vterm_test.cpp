// The renderer's bytes replayed by a terminal emulator (libvterm): after every
// frame the emulated screen must show the grid the renderer was given, glyph and
// colours per cell, and the cursor. Frames come from the calculator itself (run
// on the virtual platform) and from random sequences, under several terminfo
// entries, with UTF-8 glyphs and with the line-drawing set; also on terminals
// that ignore rep, or the line-drawing switch, where the renderer must not rely
// on them.
#include <unistd.h>
#include <vterm.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <clocale>
#include <cstdio>
#include <memory>
#include <ostream>
#include <random>
#include <string>
#include <vector>

#include "console/console.h"
#include "main/program.h"
#include "platform/terminal/renderer.h"
#include "platform/terminal/terminfo.h"
#include "platform/virtual/virtual_platform.h"
#include "screenlib/library.h"

namespace ira::platform::terminal {
namespace {

// The DEC line-drawing characters as libvterm shows them (it draws key 0, the
// solid block, as the digit itself).
char32_t dec_graphic(char key) {
  switch (key) {
    case 'a':
      return 0x2592;
    case 'j':
      return 0x2518;
    case 'k':
      return 0x2510;
    case 'l':
      return 0x250C;
    case 'm':
      return 0x2514;
    case 'n':
      return 0x253C;
    case 'q':
      return 0x2500;
    case 't':
      return 0x251C;
    case 'u':
      return 0x2524;
    case 'v':
      return 0x2534;
    case 'w':
      return 0x252C;
    case 'x':
      return 0x2502;
    default:
      return static_cast<unsigned char>(key);
  }
}

char32_t decode_utf8(const Cell& cell) {
  const auto b = [&](int i) {
    return static_cast<char32_t>(static_cast<unsigned char>(cell.text[i]));
  };
  switch (cell.length) {
    case 1:
      return b(0);
    case 2:
      return ((b(0) & 0x1F) << 6) | (b(1) & 0x3F);
    case 3:
      return ((b(0) & 0x0F) << 12) | ((b(1) & 0x3F) << 6) | (b(2) & 0x3F);
    default:
      return ((b(0) & 0x07) << 18) | ((b(1) & 0x3F) << 12) | ((b(2) & 0x3F) << 6) | (b(3) & 0x3F);
  }
}

std::string printable(const std::string& bytes) {
  std::string out;
  for (unsigned char c : bytes) {
    if (c == 0x1B) {
      out += "\\E";
    } else if (c < 0x20 || c == 0x7F) {
      char hex[8];
      std::snprintf(hex, sizeof hex, "\\x%02X", c);
      out += hex;
    } else {
      out += static_cast<char>(c);
    }
  }
  return out;
}

// What libvterm does not emulate, watched on a second copy of its state fed the
// same bytes: a terminal without bce erases in its default colours, so a cell
// erased in a colour must be drawn afterwards; one with am but without xenl
// scrolls when the bottom-right cell is written; one without msgr garbles a move
// made with attributes on. The first such fault is kept.
class Watcher {
 public:
  Watcher(int rows, int cols, const TerminalCaps& caps)
      : rows_(rows),
        cols_(cols),
        caps_(caps),
        vt_(vterm_new(rows, cols)),
        erased_in_colour_(static_cast<std::size_t>(rows * cols), false) {
    vterm_set_utf8(vt_, 1);
    state_ = vterm_obtain_state(vt_);
    callbacks_.putglyph = [](VTermGlyphInfo* info, VTermPos pos, void* user) {
      static_cast<Watcher*>(user)->glyph(pos, info->width);
      return 1;
    };
    callbacks_.movecursor = [](VTermPos pos, VTermPos, int, void* user) {
      static_cast<Watcher*>(user)->moved(pos);
      return 1;
    };
    callbacks_.scrollrect = [](VTermRect, int downward, int, void* user) {
      if (downward != 0) static_cast<Watcher*>(user)->fault("the screen scrolled");
      return 0;  // moved and erased through the two callbacks below
    };
    callbacks_.moverect = [](VTermRect dest, VTermRect src, void* user) {
      static_cast<Watcher*>(user)->move_rect(dest, src);
      return 1;
    };
    callbacks_.erase = [](VTermRect rect, int, void* user) {
      static_cast<Watcher*>(user)->erase(rect);
      return 1;
    };
    vterm_state_set_callbacks(state_, &callbacks_, this);
    vterm_state_reset(state_, 1);
  }
  ~Watcher() { vterm_free(vt_); }
  Watcher(const Watcher&) = delete;
  Watcher& operator=(const Watcher&) = delete;

  void feed(const std::string& bytes) { vterm_input_write(vt_, bytes.data(), bytes.size()); }

  // The first fault so far, or a cell still showing an erase in colour; empty when none.
  std::string fault() const {
    if (!fault_.empty()) return fault_;
    if (caps_.bce) return {};
    for (std::size_t i = 0; i < erased_in_colour_.size(); ++i) {
      if (erased_in_colour_[i]) {
        return "cell (" + std::to_string(i / static_cast<std::size_t>(cols_)) + ", " +
               std::to_string(i % static_cast<std::size_t>(cols_)) +
               ") was erased in a colour: without bce the terminal shows its default there";
      }
    }
    return {};
  }

 private:
  void fault(const std::string& what) {
    if (fault_.empty()) fault_ = what;
  }
  void glyph(VTermPos pos, int width) {
    for (int c = pos.col; c < pos.col + width && c < cols_; ++c) cell(pos.row, c) = false;
    if (caps_.am && !caps_.xenl && pos.row == rows_ - 1 && pos.col + width >= cols_) {
      fault("the bottom-right cell was written: with am and without xenl the screen scrolls");
    }
    // Where the cursor stands after the glyph (at the last column it stays).
    after_glyph_ = VTermPos{pos.row, std::min(pos.col + width, cols_ - 1)};
    glyph_pending_ = true;
  }
  void moved(VTermPos pos) {
    const bool after_text =
        glyph_pending_ && pos.row == after_glyph_.row && pos.col == after_glyph_.col;
    glyph_pending_ = false;
    if (after_text || caps_.msgr) return;
    for (const VTermAttr attr :
         {VTERM_ATTR_BOLD, VTERM_ATTR_UNDERLINE, VTERM_ATTR_BLINK, VTERM_ATTR_REVERSE}) {
      VTermValue value{};
      vterm_state_get_penattr(state_, attr, &value);
      if (attr == VTERM_ATTR_UNDERLINE ? value.number != 0 : value.boolean != 0) {
        fault("the cursor was moved to (" + std::to_string(pos.row) + ", " +
              std::to_string(pos.col) + ") with attributes on: the entry lacks msgr");
        return;
      }
    }
  }
  void erase(VTermRect rect) {
    VTermValue bg{};
    vterm_state_get_penattr(state_, VTERM_ATTR_BACKGROUND, &bg);
    const bool in_colour = !VTERM_COLOR_IS_DEFAULT_BG(&bg.color);
    for (int r = rect.start_row; r < rect.end_row; ++r) {
      for (int c = rect.start_col; c < rect.end_col; ++c) cell(r, c) = in_colour;
    }
  }
  void move_rect(VTermRect dest, VTermRect src) {
    const std::vector<bool> before = erased_in_colour_;
    for (int r = 0; r < dest.end_row - dest.start_row; ++r) {
      for (int c = 0; c < dest.end_col - dest.start_col; ++c) {
        cell(dest.start_row + r, dest.start_col + c) =
            before[static_cast<std::size_t>(src.start_row + r) * cols_ + src.start_col + c];
      }
    }
  }
  std::vector<bool>::reference cell(int row, int col) {
    return erased_in_colour_[static_cast<std::size_t>(row) * cols_ + col];
  }

  int rows_, cols_;
  const TerminalCaps& caps_;
  VTerm* vt_;
  VTermState* state_;
  VTermStateCallbacks callbacks_{};
  std::vector<bool> erased_in_colour_;
  VTermPos after_glyph_{};
  bool glyph_pending_ = false;
  std::string fault_;
};

// What the emulated terminal leaves out of what it is sent: nothing; rep (CSI n
// b), as many terminals do that claim to be xterm; or the line-drawing switch
// (SO, SI and the designations ESC ( and ESC ) with their final), as a Linux
// console or a PuTTY window in UTF-8 mode does.
enum class Model { kFaithful, kIgnoresRep, kIgnoresLineDrawingSwitch };

// The bytes such a terminal acts on. The renderer's updates end on whole
// sequences, so each is filtered alone.
std::string as_model_reads(const std::string& bytes, Model model) {
  if (model == Model::kFaithful) return bytes;
  std::string out;
  for (std::size_t i = 0; i < bytes.size(); ++i) {
    const char c = bytes[i];
    if (model == Model::kIgnoresLineDrawingSwitch) {
      if (c == '\x0e' || c == '\x0f') continue;
      if (c == '\x1b' && i + 2 < bytes.size() && (bytes[i + 1] == '(' || bytes[i + 1] == ')')) {
        i += 2;
        continue;
      }
    } else if (c == '\x1b' && i + 1 < bytes.size() && bytes[i + 1] == '[') {
      std::size_t end = i + 2;
      while (end < bytes.size() && std::isdigit(static_cast<unsigned char>(bytes[end])) != 0) ++end;
      if (end < bytes.size() && bytes[end] == 'b') {
        i = end;
        continue;
      }
    }
    out += c;
  }
  return out;
}

// libvterm's screen, fed bytes as a terminal of the model would be.
class Emulator {
 public:
  Emulator(int rows, int cols, const TerminalCaps& caps, Model model = Model::kFaithful)
      : rows_(rows),
        cols_(cols),
        model_(model),
        vt_(vterm_new(rows, cols)),
        watcher_(rows, cols, caps) {
    vterm_set_utf8(vt_, 1);
    screen_ = vterm_obtain_screen(vt_);
    callbacks_.settermprop = [](VTermProp prop, VTermValue* value, void* user) {
      auto* self = static_cast<Emulator*>(user);
      if (prop == VTERM_PROP_CURSORVISIBLE) self->cursor_visible_ = value->boolean != 0;
      if (prop == VTERM_PROP_CURSORSHAPE) self->cursor_shape_ = value->number;
      return 1;
    };
    vterm_screen_set_callbacks(screen_, &callbacks_, this);
    vterm_screen_reset(screen_, 1);
  }
  ~Emulator() { vterm_free(vt_); }
  Emulator(const Emulator&) = delete;
  Emulator& operator=(const Emulator&) = delete;

  void feed(const std::string& sent) {
    const std::string bytes = as_model_reads(sent, model_);
    vterm_input_write(vt_, bytes.data(), bytes.size());
    watcher_.feed(bytes);
  }

  // What a real terminal of the entry would have done wrong, else the first cell
  // (or the cursor) that differs from what was asked for, in words;
  // empty when the screen shows it all.
  std::string difference(const std::vector<Cell>& want, int cursor_row, int cursor_col,
                         bool cursor_visible, const TerminalCaps& caps) const {
    if (std::string fault = watcher_.fault(); !fault.empty()) return fault;
    for (int row = 0; row < rows_; ++row) {
      for (int col = 0; col < cols_; ++col) {
        std::string cell =
            cell_difference(row, col, want[static_cast<std::size_t>(row) * cols_ + col]);
        if (!cell.empty()) return cell;
      }
    }
    return cursor_difference(cursor_row, cursor_col, cursor_visible, caps);
  }

 private:
  static std::string hex(char32_t ch) {
    char text[16];
    std::snprintf(text, sizeof text, "%04X", static_cast<unsigned>(ch));
    return text;
  }
  static bool same_colour(const VTermColor& got, int want, bool foreground) {
    const bool is_default =
        foreground ? VTERM_COLOR_IS_DEFAULT_FG(&got) : VTERM_COLOR_IS_DEFAULT_BG(&got);
    if (want == -1) return is_default;
    return !is_default && VTERM_COLOR_IS_INDEXED(&got) && got.indexed.idx == want;
  }
  static std::string colour_name(const VTermColor& c, bool foreground) {
    if (foreground ? VTERM_COLOR_IS_DEFAULT_FG(&c) : VTERM_COLOR_IS_DEFAULT_BG(&c)) return "-1";
    if (VTERM_COLOR_IS_INDEXED(&c)) return std::to_string(c.indexed.idx);
    return "rgb";
  }
  // Whether `got` shows the character `glyph` with the pen asked for in `w`. A
  // blank shows only its background: neither reversed nor underlined.
  static bool shows_as_asked(const VTermScreenCell& got, char32_t shown, const Cell& w,
                             char32_t glyph) {
    if (shown != glyph || !same_colour(got.bg, w.pen.bg, false)) return false;
    const bool reverse = (w.pen.attrs & Pen::kReverse) != 0;
    const bool underline = (w.pen.attrs & Pen::kUnderline) != 0;
    if (glyph == U' ' && !reverse && !underline)
      return got.attrs.reverse == 0 && got.attrs.underline == 0;
    return same_colour(got.fg, w.pen.fg, true) &&
           got.attrs.bold == ((w.pen.attrs & Pen::kBold) != 0) &&
           got.attrs.blink == ((w.pen.attrs & Pen::kBlink) != 0) && got.attrs.reverse == reverse &&
           (got.attrs.underline != 0) == underline;
  }

  // The cell at (row, col) against `w`, the one asked for there, in words; empty
  // when it shows it.
  std::string cell_difference(int row, int col, const Cell& w) const {
    VTermScreenCell got{};
    vterm_screen_get_cell(screen_, VTermPos{row, col}, &got);
    const char32_t glyph = w.acs ? dec_graphic(w.text[0]) : decode_utf8(w);
    const char32_t shown = got.chars[0] == 0 ? U' ' : got.chars[0];
    if (shows_as_asked(got, shown, w, glyph)) return {};
    return "cell (" + std::to_string(row) + ", " + std::to_string(col) + "): want U+" + hex(glyph) +
           " fg " + std::to_string(w.pen.fg) + " bg " + std::to_string(w.pen.bg) + " attrs " +
           std::to_string(w.pen.attrs) + ", the terminal shows U+" + hex(shown) + " fg " +
           colour_name(got.fg, true) + " bg " + colour_name(got.bg, false) + " bold " +
           std::to_string(got.attrs.bold) + " underline " + std::to_string(got.attrs.underline) +
           " blink " + std::to_string(got.attrs.blink) + " reverse " +
           std::to_string(got.attrs.reverse);
  }

  // The cursor against the one asked for, in words; empty when it is as asked.
  // Where it is hidden its place and shape do not count, and neither does its
  // visibility where the terminal cannot hide it.
  std::string cursor_difference(int cursor_row, int cursor_col, bool cursor_visible,
                                const TerminalCaps& caps) const {
    const bool can_hide = !caps.civis.empty();
    if (can_hide && cursor_visible_ != cursor_visible) {
      return std::string("cursor ") +
             (cursor_visible ? "hidden, want it shown" : "shown, want it hidden");
    }
    if (!cursor_visible && can_hide) return {};
    VTermPos at{};
    vterm_state_get_cursorpos(vterm_obtain_state(vt_), &at);
    if (at.row != cursor_row || at.col != cursor_col) {
      return "cursor at (" + std::to_string(at.row) + ", " + std::to_string(at.col) + "), want (" +
             std::to_string(cursor_row) + ", " + std::to_string(cursor_col) + ")";
    }
    if (cursor_visible && !caps.cursor_shape.empty() &&
        cursor_shape_ != VTERM_PROP_CURSORSHAPE_UNDERLINE) {
      return "cursor shape " + std::to_string(cursor_shape_) + ", want the underline";
    }
    return {};
  }

  int rows_, cols_;
  Model model_;
  VTerm* vt_;
  VTermScreen* screen_;
  VTermScreenCallbacks callbacks_{};
  Watcher watcher_;
  bool cursor_visible_ = true;
  int cursor_shape_ = 0;
};

// A terminal type, the character set, NCURSES_NO_UTF8_ACS (nullptr: unset) and
// what the terminal ignores.
struct Variant {
  const char* term;
  bool utf8;
  const char* no_utf8_acs = nullptr;
  Model model = Model::kFaithful;
};

const char* model_words(Model model) {
  switch (model) {
    case Model::kFaithful:
      return "";
    case Model::kIgnoresRep:
      return "_ignoring_rep";
    case Model::kIgnoresLineDrawingSwitch:
      return "_ignoring_the_line_drawing_switch";
  }
  return "";
}

std::string variant_name(const Variant& v) {
  std::string name = v.term;
  for (char& c : name) {
    if (c == '-') c = '_';
  }
  return name + (v.utf8 ? "_utf8" : "_line_drawing") +
         (v.no_utf8_acs != nullptr ? std::string("_NCURSES_NO_UTF8_ACS_") + v.no_utf8_acs : "") +
         model_words(v.model);
}

void PrintTo(const Variant& v, std::ostream* os) {
  *os << variant_name(v);
}

std::string variant_test_name(const ::testing::TestParamInfo<Variant>& info) {
  return variant_name(info.param);
}

// A terminal type's capabilities, the cursor shape set as the terminal sets it,
// and the bytes the terminal sends once at start that drawing relies on.
class RendererVterm : public ::testing::TestWithParam<Variant> {
 protected:
  void SetUp() override {
    std::setlocale(LC_CTYPE, "C.UTF-8");
    entry_ = Terminfo::load(GetParam().term, STDOUT_FILENO);
    ASSERT_NE(entry_, nullptr) << "no terminfo entry for " << GetParam().term;
    caps_ = load_caps(*entry_, GetParam().utf8, GetParam().no_utf8_acs);
    if (const std::string ss = entry_->text("Ss"); !ss.empty()) {
      caps_.cursor_shape = format_capability(ss, 3);
    }
    start_ = entry_->text("enacs");
  }

  ColourDepth depth() const {
    return choose_colour_depth(caps_.colours > 0 && !caps_.setaf.empty(), caps_.colours, nullptr);
  }

  // Renders the grid, replays the bytes, and returns the first difference.
  std::string render_and_compare(Renderer& renderer, Emulator& vt, const std::vector<Cell>& want,
                                 int cursor_row, int cursor_col, bool visible) {
    last_bytes_ = renderer.render();
    vt.feed(last_bytes_);
    return vt.difference(want, cursor_row, cursor_col, visible, caps_);
  }

  std::unique_ptr<Terminfo> entry_;
  TerminalCaps caps_;
  std::string start_;
  std::string last_bytes_;
};

// The calculator's own frames: the entry screen, typing and editing, the result,
// the printer box opening and closing, a new pass, the exit; in a terminal of the
// screen's size and in a larger one with a margin around it.
TEST_P(RendererVterm, CalculatorFramesShowAsPresented) {
  const bool colour = depth() != ColourDepth::kMonochrome;
  virt::VirtualPlatform vp(colour);
  vp.display.set_recording(true);
  vp.printer.set_status(0x10);  // not ready: the readiness box opens
  console::Console con(vp.services);
  screenlib::Library lib(con);
  main::Program program(con, lib);
  namespace key = console::key;
  vp.keyboard.type("5").key(key::kBackspace).type("7").key(key::kLeft).key(key::kEnter);
  vp.keyboard.type("8.0").type("30").type("p").key(key::kEscape);
  vp.keyboard.key(key::kEnter).key(key::kEnter).type("40").type("e");
  try {
    program.run();
  } catch (const virt::ScriptEnd&) {
  }
  const auto& frames = vp.display.snapshots();
  ASSERT_GT(frames.size(), 20u);

  const CellTable table(caps_, depth(), GetParam().utf8);
  struct Layout {
    int rows, cols, top, left;
  };
  for (const Layout layout : {Layout{kRows, kCols, 0, 0}, Layout{kRows + 3, kCols + 5, 1, 2}}) {
    Renderer renderer(caps_, layout.rows, layout.cols);
    Emulator vt(layout.rows, layout.cols, caps_, GetParam().model);
    vt.feed(start_);
    std::vector<Cell> want(static_cast<std::size_t>(layout.rows * layout.cols), Cell{});
    for (std::size_t f = 0; f < frames.size(); ++f) {
      const auto& frame = frames[f];
      Cell margin;
      margin.pen.bg = static_cast<std::int16_t>(margin_colour(frame.border, depth()));
      for (int y = 0; y < layout.rows; ++y) {
        for (int x = 0; x < layout.cols; ++x) {
          const int r = y - layout.top, c = x - layout.left;
          const bool inside = r >= 0 && r < kRows && c >= 0 && c < kCols;
          const std::size_t at = std::size_t{2} * static_cast<std::size_t>(r * kCols + c);
          const Cell cell = inside ? table.cell(frame.cells[at], frame.cells[at + 1]) : margin;
          want[static_cast<std::size_t>(y) * layout.cols + x] = cell;
          renderer.put(y, x, cell);
        }
      }
      const int cursor_row = layout.top + frame.cursor_row,
                cursor_col = layout.left + frame.cursor_col;
      renderer.set_cursor(cursor_row, cursor_col, frame.cursor_visible);
      const std::string difference =
          render_and_compare(renderer, vt, want, cursor_row, cursor_col, frame.cursor_visible);
      ASSERT_EQ(difference, "") << "frame " << f << " of " << frames.size() << " in " << layout.rows
                                << " x " << layout.cols
                                << "; its bytes: " << printable(last_bytes_);
    }
  }
}

// Random sequences of frames: cells, runs of one cell, blank runs to the end of a
// row, whole-screen fills, colours and attributes, cursor moves and visibility,
// now and then a terminal whose state is unknown.
TEST_P(RendererVterm, RandomFramesShowAsGiven) {
  constexpr int kSequences = 400;
  constexpr int kFramesPerSequence = 8;
  const int colours = depth() == ColourDepth::kMonochrome ? 0 : std::min(caps_.colours, 256);
  const bool utf8 = GetParam().utf8;
  for (int sequence = 0; sequence < kSequences; ++sequence) {
    std::mt19937 random(static_cast<unsigned>(sequence));
    auto pick = [&](int n) { return static_cast<int>(random() % static_cast<unsigned>(n)); };
    const int rows = sequence % 5 == 0 ? 6 + pick(30) : kRows;
    const int cols = sequence % 5 == 0 ? 10 + pick(100) : kCols;
    // A few colours, so that runs of one pen are common.
    std::vector<int> palette = {-1};
    for (int i = 0; i < 4 && colours > 0; ++i) palette.push_back(pick(colours));
    auto random_pen = [&] {
      Pen pen;
      if (colours > 0) {
        pen.fg = static_cast<std::int16_t>(palette[1 + static_cast<std::size_t>(pick(4))]);
        pen.bg = static_cast<std::int16_t>(palette[1 + static_cast<std::size_t>(pick(4))]);
        if (pick(20) == 0) pen.fg = -1;
        if (pick(20) == 0) pen.bg = -1;
      }
      if (pick(4) == 0) pen.attrs = static_cast<std::uint8_t>(pick(16));
      return pen;
    };
    auto random_cell = [&] {
      const Pen pen = random_pen();
      const int kind = pick(10);
      if (kind < 3) return text_cell(U' ', pen);
      if (kind < 7) return text_cell(static_cast<char32_t>('!' + pick(94)), pen);
      if (utf8) {
        constexpr char32_t kWide[] = {0x2550, 0x2502, 0x00E9, 0x2591, 0x03C0, 0x263A};
        return text_cell(kWide[pick(6)], pen);
      }
      constexpr char kKeys[] = "aqxlkmjtuvwn0";
      return line_drawing_cell(caps_, kKeys[pick(13)], pen);
    };

    Renderer renderer(caps_, rows, cols);
    Emulator vt(rows, cols, caps_, GetParam().model);
    vt.feed(start_);
    std::vector<Cell> want(static_cast<std::size_t>(rows * cols), Cell{});
    auto put = [&](int row, int col, const Cell& cell) {
      want[static_cast<std::size_t>(row) * cols + col] = cell;
      renderer.put(row, col, cell);
    };
    for (int frame = 0; frame < kFramesPerSequence; ++frame) {
      const int changes = frame == 0 ? 40 : 1 + pick(12);
      for (int i = 0; i < changes; ++i) {
        const int row = pick(rows), col = pick(cols);
        const int kind = pick(20);
        const Cell cell = random_cell();
        if (kind < 12) {
          put(row, col, cell);
        } else if (kind < 17) {
          for (int c = col, n = 1 + pick(cols); c < cols && n > 0; ++c, --n) put(row, c, cell);
        } else if (kind < 19) {
          const Cell blank = text_cell(U' ', random_pen());
          for (int c = col; c < cols; ++c) put(row, c, blank);
        } else {
          for (int r = 0; r < rows; ++r) {
            for (int c = 0; c < cols; ++c) put(r, c, cell);
          }
        }
      }
      if (pick(30) == 0) renderer.invalidate();
      const int cursor_row = pick(rows), cursor_col = pick(cols);
      const bool visible = pick(3) != 0;
      renderer.set_cursor(cursor_row, cursor_col, visible);
      const std::string difference =
          render_and_compare(renderer, vt, want, cursor_row, cursor_col, visible);
      ASSERT_EQ(difference, "") << "sequence " << sequence << " (" << rows << " x " << cols
                                << "), frame " << frame
                                << "; its bytes: " << printable(last_bytes_);
    }
  }
}

INSTANTIATE_TEST_SUITE_P(
    Terms, RendererVterm,
    ::testing::Values(Variant{"xterm-256color", true}, Variant{"xterm-256color", false},
                      Variant{"tmux-256color", true}, Variant{"tmux-256color", false},
                      Variant{"screen", true}, Variant{"screen", false}, Variant{"linux", true},
                      Variant{"linux", false}, Variant{"vt100", true}, Variant{"vt100", false},
                      // am without xenl; and without msgr or colours. Their line-drawing
                      // sets are the PC's own bytes, which the emulator does not show.
                      Variant{"ansi", true}, Variant{"mach-gnu", true}),
    variant_test_name);

// In a UTF-8 locale nothing relies on rep: a terminal that ignores it shows every
// frame whole, under each entry that has rep.
INSTANTIATE_TEST_SUITE_P(IgnoringRep, RendererVterm,
                         ::testing::Values(Variant{"xterm-256color", true, nullptr,
                                                   Model::kIgnoresRep},
                                           Variant{"xterm", true, nullptr, Model::kIgnoresRep},
                                           Variant{"ansi", true, nullptr, Model::kIgnoresRep}),
                         variant_test_name);

// In a UTF-8 locale an entry with U8#1, or any entry under NCURSES_NO_UTF8_ACS,
// never relies on the line-drawing switch.
INSTANTIATE_TEST_SUITE_P(
    IgnoringTheLineDrawingSwitch, RendererVterm,
    ::testing::Values(Variant{"linux", true, nullptr, Model::kIgnoresLineDrawingSwitch},
                      Variant{"screen", true, nullptr, Model::kIgnoresLineDrawingSwitch},
                      Variant{"screen-256color", true, nullptr, Model::kIgnoresLineDrawingSwitch},
                      Variant{"tmux-256color", true, nullptr, Model::kIgnoresLineDrawingSwitch},
                      Variant{"putty-256color", true, nullptr, Model::kIgnoresLineDrawingSwitch},
                      Variant{"xterm-256color", true, "1", Model::kIgnoresLineDrawingSwitch},
                      Variant{"vt100", true, "1", Model::kIgnoresLineDrawingSwitch}),
    variant_test_name);

}  // namespace
}  // namespace ira::platform::terminal
