#include "platform/terminal/renderer.h"

#include <wchar.h>
#include <algorithm>
#include <cstdlib>
#include <limits>
#include <string_view>

#include "platform/cp437.h"
#include "platform/terminal/terminfo.h"

namespace ira::platform::terminal {
namespace {

// What the terminal shows is not known: never equal to a cell of the grid.
constexpr Cell kUnknownCell{{0, 0, 0, 0}, 0, false, {-3, -3, 0}};
constexpr std::size_t kNever = std::numeric_limits<std::size_t>::max() / 4;
// Unchanged cells are written over instead of moving past them up to this many.
constexpr int kMaxOverwrite = 8;

std::size_t cost_of(const std::string& s) {
  return s.empty() ? kNever : s.size();
}

// The cost of n single-step moves.
std::size_t repeated_cost(const std::string& step, int n) {
  return step.empty() ? kNever : step.size() * static_cast<std::size_t>(n);
}

void append_repeated(std::string& out, const std::string& step, int n) {
  for (int i = 0; i < n; ++i) out += step;
}

// The length of the character-set shift `seq` starts with: SI, SO, or "\E(" or
// "\E)" and a letter. 0 when it starts with none.
std::size_t shift_length(std::string_view seq) {
  if (seq[0] == '\x0e' || seq[0] == '\x0f') return 1;
  if ((seq.starts_with("\x1b(") || seq.starts_with("\x1b)")) && seq.size() > 2) return 3;
  return 0;
}

// The length of the SGR `seq` starts with: "\E[", digits and ";", "m". 0 when it
// starts with none.
std::size_t sgr_length(std::string_view seq) {
  if (!seq.starts_with("\x1b[")) return 0;
  const std::size_t end = seq.find_first_not_of("0123456789;", 2);
  return end != std::string_view::npos && seq[end] == 'm' ? end + 1 : 0;
}

// `seq` as one SGR where it is only SGRs and character-set shifts, which do not
// touch attributes and so may go first: "\E[1m\E[31m" becomes "\E[1;31m". Empty
// when the sequence has anything else, or fewer than two SGRs.
std::string merged_sgr(std::string_view seq) {
  std::string shifts, params;
  int sgrs = 0;
  for (std::size_t n = 0; !seq.empty(); seq.remove_prefix(n)) {
    if ((n = shift_length(seq)) > 0) {
      shifts += seq.substr(0, n);
    } else if ((n = sgr_length(seq)) > 0) {
      if (sgrs++ > 0) params += ';';
      params += seq.substr(2, n - 3);
    } else {
      return {};
    }
  }
  if (sgrs < 2) return {};
  return shifts + "\x1b[" + params + "m";
}

// The lines of the VT100 line-drawing set: key and the character it shows.
struct LineKey {
  char key;
  char32_t glyph;
};
constexpr std::array<LineKey, 11> kLineKeys = {{{'j', 0x2518},
                                                {'k', 0x2510},
                                                {'l', 0x250C},
                                                {'m', 0x2514},
                                                {'n', 0x253C},
                                                {'q', 0x2500},
                                                {'t', 0x251C},
                                                {'u', 0x2524},
                                                {'v', 0x2534},
                                                {'w', 0x252C},
                                                {'x', 0x2502}}};

// The key that shows `glyph` where the entry's line-drawing set is the VT100 one
// (acsc sends each of its keys as itself); 0 otherwise.
char line_key_for(const TerminalCaps& caps, char32_t glyph) {
  if (caps.smacs.empty()) return 0;
  for (const LineKey& line : kLineKeys) {
    if (line.glyph == glyph && caps.acs[static_cast<unsigned char>(line.key)] == line.key) {
      return line.key;
    }
  }
  return 0;
}

}  // namespace

TerminalCaps load_caps(const Terminfo& entry, bool utf8, const char* no_utf8_acs) {
  struct TextCap {
    const char* name;
    std::string TerminalCaps::*field;
  };
  static constexpr std::array<TextCap, 33> kTexts = {{
      {"cup", &TerminalCaps::cup},     {"home", &TerminalCaps::home},
      {"hpa", &TerminalCaps::hpa},     {"vpa", &TerminalCaps::vpa},
      {"cuf", &TerminalCaps::cuf},     {"cub", &TerminalCaps::cub},
      {"cuu", &TerminalCaps::cuu},     {"cud", &TerminalCaps::cud},
      {"cuf1", &TerminalCaps::cuf1},   {"cub1", &TerminalCaps::cub1},
      {"cuu1", &TerminalCaps::cuu1},   {"cud1", &TerminalCaps::cud1},
      {"cr", &TerminalCaps::cr},       {"clear", &TerminalCaps::clear},
      {"ed", &TerminalCaps::ed},       {"el", &TerminalCaps::el},
      {"ech", &TerminalCaps::ech},     {"rep", &TerminalCaps::rep},
      {"ich1", &TerminalCaps::ich1},   {"ich", &TerminalCaps::ich},
      {"Sync", &TerminalCaps::sync},   {"sgr0", &TerminalCaps::sgr0},
      {"bold", &TerminalCaps::bold},   {"blink", &TerminalCaps::blink},
      {"rev", &TerminalCaps::rev},     {"smul", &TerminalCaps::smul},
      {"setaf", &TerminalCaps::setaf}, {"setab", &TerminalCaps::setab},
      {"op", &TerminalCaps::op},       {"smacs", &TerminalCaps::smacs},
      {"rmacs", &TerminalCaps::rmacs}, {"civis", &TerminalCaps::civis},
      {"cnorm", &TerminalCaps::cnorm},
  }};
  struct FlagCap {
    const char* name;
    bool TerminalCaps::*field;
  };
  static constexpr std::array<FlagCap, 4> kFlags = {{{"bce", &TerminalCaps::bce},
                                                     {"am", &TerminalCaps::am},
                                                     {"xenl", &TerminalCaps::xenl},
                                                     {"msgr", &TerminalCaps::msgr}}};
  TerminalCaps caps;
  for (const TextCap& cap : kTexts) caps.*cap.field = entry.text(cap.name);
  for (const FlagCap& cap : kFlags) caps.*cap.field = entry.flag(cap.name);
  const std::string acsc = entry.text("acsc");
  for (std::size_t i = 0; i + 1 < acsc.size(); i += 2) {
    const auto key = static_cast<unsigned char>(acsc[i]);
    if (key < caps.acs.size()) caps.acs[key] = acsc[i + 1];
  }
  caps.colours = std::max(entry.number("colors"), 0);
  // A template that does not fill in with numbers (a %s would read one as an
  // address) or gives nothing usable is as good as absent.
  for (std::string* templ :
       {&caps.cup, &caps.hpa, &caps.vpa, &caps.cuf, &caps.cub, &caps.cuu, &caps.cud, &caps.ech,
        &caps.ich, &caps.setaf, &caps.setab, &caps.rep, &caps.sync}) {
    if (format_capability(*templ, 1, 1).empty()) templ->clear();
  }
  caps.utf8 = utf8;
  const bool no_acs_asked = no_utf8_acs != nullptr && std::strtol(no_utf8_acs, nullptr, 10) != 0;
  caps.unicode_lines = utf8 && (entry.number("U8") > 0 || no_acs_asked);
  if (caps.unicode_lines) {
    caps.smacs.clear();
    caps.rmacs.clear();
    caps.acs = {};
  }
  return caps;
}

Pen pen_for(const CellStyle& style) {
  Pen pen;
  pen.fg = static_cast<std::int16_t>(style.fg);
  pen.bg = static_cast<std::int16_t>(style.bg);
  if (style.bold) pen.attrs |= Pen::kBold;
  if (style.blink) pen.attrs |= Pen::kBlink;
  if (style.reverse) pen.attrs |= Pen::kReverse;
  if (style.underline) pen.attrs |= Pen::kUnderline;
  return pen;
}

Cell text_cell(char32_t ch, const Pen& pen) {
  Cell cell;
  cell.pen = pen;
  auto byte = [](char32_t v) { return static_cast<char>(static_cast<unsigned char>(v)); };
  if (ch < 0x80) {
    cell.text = {byte(ch), 0, 0, 0};
    cell.length = 1;
  } else if (ch < 0x800) {
    cell.text = {byte(0xC0 | (ch >> 6)), byte(0x80 | (ch & 0x3F)), 0, 0};
    cell.length = 2;
  } else if (ch < 0x10000) {
    cell.text = {byte(0xE0 | (ch >> 12)), byte(0x80 | ((ch >> 6) & 0x3F)), byte(0x80 | (ch & 0x3F)),
                 0};
    cell.length = 3;
  } else {
    cell.text = {byte(0xF0 | (ch >> 18)), byte(0x80 | ((ch >> 12) & 0x3F)),
                 byte(0x80 | ((ch >> 6) & 0x3F)), byte(0x80 | (ch & 0x3F))};
    cell.length = 4;
  }
  return cell;
}

Cell line_drawing_cell(const TerminalCaps& caps, char key, const Pen& pen) {
  const auto index = static_cast<unsigned char>(key);
  if (!caps.smacs.empty() && index < caps.acs.size() && caps.acs[index] != 0) {
    Cell cell = text_cell(static_cast<unsigned char>(caps.acs[index]), pen);
    cell.acs = true;
    return cell;
  }
  if (caps.unicode_lines) {
    for (const LineKey& line : kLineKeys) {
      if (line.key == key) return text_cell(line.glyph, pen);
    }
  }
  // Without the set: the stand-ins curses libraries use.
  switch (key) {
    case 'a':
      return text_cell(':', pen);
    case 'x':
      return text_cell('|', pen);
    case 'q':
      return text_cell('-', pen);
    case '0':
      return text_cell('#', pen);
    default:
      return text_cell('+', pen);
  }
}

CellTable::CellTable(const TerminalCaps& caps, ColourDepth depth, bool utf8) {
  for (int a = 0; a < 256; ++a) {
    const CellStyle style = style_for(static_cast<std::uint8_t>(a), depth);
    pens_[a] = pen_for(style);
    invisible_[a] = style.invisible;
  }
  for (int code = 0; code < 256; ++code) {
    const auto c = static_cast<std::uint8_t>(code);
    const char32_t unicode = cp437_to_unicode(c);
    // A glyph the locale cannot show in one column would shift the row.
    if (utf8 && wcwidth(static_cast<wchar_t>(unicode)) == 1) {
      glyphs_[code] = text_cell(unicode, Pen{});
      glyphs_[code].key = line_key_for(caps, unicode);
    } else {
      const NarrowGlyph narrow = cp437_fallback(c);
      glyphs_[code] = narrow.line_drawing ? line_drawing_cell(caps, narrow.ch, Pen{})
                                          : text_cell(static_cast<unsigned char>(narrow.ch), Pen{});
    }
  }
}

Renderer::Renderer(const TerminalCaps& caps, int rows, int cols) : caps_(caps) {
  sgr0_ends_acs_ = !caps_.rmacs.empty() && caps_.sgr0.find(caps_.rmacs) != std::string::npos;
  // rep names its character; it can follow a glyph already written when its text
  // is that character followed by a part that does not depend on it. Never in a
  // UTF-8 locale, where terminals that ignore it are common.
  if (!caps_.rep.empty() && !caps_.utf8) {
    const std::string a = format_capability(caps_.rep, 'A', 5);
    const std::string b = format_capability(caps_.rep, 'B', 5);
    rep_usable_ = a.size() > 1 && a[0] == 'A' && b[0] == 'B' && a.substr(1) == b.substr(1);
  }
  sync_begin_ = format_capability(caps_.sync, 1);
  sync_end_ = format_capability(caps_.sync, 2);
  resize(rows, cols);
}

void Renderer::resize(int rows, int cols) {
  rows_ = std::max(rows, 1);
  cols_ = std::max(cols, 1);
  const auto cells = static_cast<std::size_t>(rows_) * static_cast<std::size_t>(cols_);
  want_.assign(cells, canonical(Cell{}));
  shown_.assign(cells, kUnknownCell);
  dirty_.assign(static_cast<std::size_t>(rows_), Span{0, cols_});
  mark_all_rows();
  cup_cache_.assign(cells, std::string());
  cursor_row_ = std::min(cursor_row_, rows_ - 1);
  cursor_col_ = std::min(cursor_col_, cols_ - 1);
  invalidate();
}

void Renderer::invalidate() {
  all_unknown_ = true;
  pen_known_ = false;
  acs_on_ = -1;
  visible_ = -1;
  forget_position();
}

bool Renderer::same_in_both_sets(const Cell& cell) {
  // The line-drawing set replaces 5Fh to 7Eh, and some terminals also + , - . 0
  // (as arrows and a block); the rest of ASCII shows as itself in it.
  const char c = cell.text[0];
  return !cell.acs && cell.length == 1 && c >= 0x20 && c < 0x5F && c != '+' && c != ',' &&
         c != '-' && c != '.' && c != '0';
}

bool Renderer::is_blank(const Cell& cell) {
  return !cell.acs && cell.length == 1 && cell.text[0] == ' ';
}

Cell Renderer::canonical(const Cell& cell) {
  // A blank shows only its background (unless reversed or underlined): its
  // foreground and bold or blink make no difference, so any pen with that
  // background draws it.
  if (!is_blank(cell) || (cell.pen.attrs & (Pen::kReverse | Pen::kUnderline)) != 0) return cell;
  Cell blank = cell;
  blank.pen.fg = Pen::kAnyColour;
  blank.pen.attrs = 0;
  return blank;
}

bool Renderer::erasable(const Cell& cell) const {
  return is_blank(cell) && cell.pen.fg == Pen::kAnyColour && (caps_.bce || cell.pen.bg == -1);
}

void Renderer::put(int row, int col, const Cell& cell) {
  if (row < 0 || row >= rows_ || col < 0 || col >= cols_) return;
  const Cell c = canonical(cell);
  Cell& want = want_[index(row, col)];
  if (want == c) return;
  want = c;
  Span& span = dirty_[static_cast<std::size_t>(row)];
  if (span.first >= span.last) {
    span = {col, col + 1};
    dirty_rows_.push_back(row);
  } else {
    span.first = std::min(span.first, col);
    span.last = std::max(span.last, col + 1);
  }
}

void Renderer::set_cursor(int row, int col, bool visible) {
  cursor_row_ = std::clamp(row, 0, rows_ - 1);
  cursor_col_ = std::clamp(col, 0, cols_ - 1);
  cursor_visible_ = visible;
}

const std::string& Renderer::make_param(ParamCache& cache, const std::string& capability, int n) {
  static const std::string kNone;
  if (capability.empty() || n < 0) return kNone;
  const auto i = static_cast<std::size_t>(n);
  if (i >= cache.text.size()) {
    cache.text.resize(i + 1);
    cache.known.resize(i + 1, 0);
  }
  if (!cache.known[i]) {
    cache.text[i] = format_capability(capability, n);
    cache.known[i] = 1;
  }
  return cache.text[i];
}

const std::string& Renderer::rep_suffix(int n) {
  const auto i = static_cast<std::size_t>(n);
  if (i >= rep_.text.size()) {
    rep_.text.resize(i + 1);
    rep_.known.resize(i + 1, 0);
  }
  if (!rep_.known[i]) {
    rep_.text[i] = format_capability(caps_.rep, 'A', n).substr(1);
    rep_.known[i] = 1;
  }
  return rep_.text[i];
}

const std::string& Renderer::cup_at(int row, int col) {
  std::string& s = cup_cache_[index(row, col)];
  if (s.empty()) s = format_capability(caps_.cup, row, col);
  return s;
}

const std::string& Renderer::render() {
  out_.clear();
  if (all_unknown_) repaint_all();
  erase_to_end();
  // Top to bottom: the cursor moves on down the screen.
  std::sort(dirty_rows_.begin(), dirty_rows_.end());
  for (const int row : dirty_rows_) {
    Span& span = dirty_[static_cast<std::size_t>(row)];
    if (span.first < span.last) render_row(row);
    span = {};
  }
  dirty_rows_.clear();
  const bool can_hide = !caps_.civis.empty();
  if (cursor_visible_) {
    if (visible_ != 1) {
      out_ += caps_.cnorm;
      // Showing the cursor may also give it the terminal's own shape again.
      out_ += caps_.cursor_shape;
      visible_ = 1;
    }
  } else if (can_hide && visible_ != 0) {
    out_ += caps_.civis;
    visible_ = 0;
  }
  // A hidden cursor may stay where the last cell left it.
  if (cursor_visible_ || !can_hide) move_to(cursor_row_, cursor_col_);
  // The terminal shows the update whole, not half drawn.
  if (!out_.empty() && !sync_begin_.empty()) {
    out_.insert(0, sync_begin_);
    out_ += sync_end_;
  }
  return out_;
}

std::int16_t Renderer::fill_colour() const {
  if (!caps_.bce) return -1;
  std::array<int, 258> counts{};
  for (const Cell& c : want_) {
    if (is_blank(c) && c.pen.fg == Pen::kAnyColour && c.pen.bg >= -1 && c.pen.bg < 256) {
      ++counts[static_cast<std::size_t>(c.pen.bg + 1)];
    }
  }
  return static_cast<std::int16_t>(std::max_element(counts.begin(), counts.end()) - counts.begin() -
                                   1);
}

void Renderer::repaint_all() {
  pen_known_ = false;
  // Cleared in the background most blanks have, where erasing takes the colour.
  const std::int16_t fill = fill_colour();
  std::string clear = caps_.clear;
  if (clear.empty() && !caps_.ed.empty()) {
    clear = (caps_.home.empty() ? cup_at(0, 0) : caps_.home) + caps_.ed;
  }
  // The attributes reset, with the fill's colour in the same SGR.
  set_pen(Pen{Pen::kAnyColour, clear.empty() ? std::int16_t{-1} : fill, 0}, true);
  if (!clear.empty()) {
    out_ += clear;
    at_row_ = 0;
    at_col_ = 0;
    Cell blank;
    blank.pen = Pen{Pen::kAnyColour, pen_.bg, 0};
    std::fill(shown_.begin(), shown_.end(), blank);
  } else {
    std::fill(shown_.begin(), shown_.end(), kUnknownCell);
  }
  for (Span& span : dirty_) span = {0, cols_};
  mark_all_rows();
  all_unknown_ = false;
}

void Renderer::mark_all_rows() {
  dirty_rows_.resize(static_cast<std::size_t>(rows_));
  for (int row = 0; row < rows_; ++row) dirty_rows_[static_cast<std::size_t>(row)] = row;
}

void Renderer::erase_to_end() {
  // Only worth a look when the last row changed and ends in an erasable blank.
  const Span& last = dirty_[static_cast<std::size_t>(rows_ - 1)];
  if (caps_.ed.empty() || last.first >= last.last) return;
  const Cell blank = want_.back();
  if (!erasable(blank)) return;
  // The blank run that reaches the end of the screen, and how much of it differs.
  std::size_t start = want_.size();
  std::size_t differing = 0;
  while (start > 0 && want_[start - 1] == blank) {
    --start;
    if (shown_[start] != blank) ++differing;
  }
  const auto cols = static_cast<std::size_t>(cols_);
  const int row = static_cast<int>(start / cols);
  const int col = static_cast<int>(start % cols);
  // A shorter run is left to el and ech row by row.
  if (row >= rows_ - 1 || differing < 2 * cols) return;
  move_to(row, col);
  set_pen(blank.pen, true);
  out_ += caps_.ed;
  std::fill(shown_.begin() + static_cast<std::ptrdiff_t>(start), shown_.end(), blank);
}

void Renderer::render_row(int row) {
  const Span span = dirty_[static_cast<std::size_t>(row)];
  // The bottom-right cell cannot be written where that would scroll the screen.
  const int writable = (row == rows_ - 1 && caps_.am && !caps_.xenl) ? cols_ - 1 : cols_;
  // A narrow span (a key's few cells) is drawn as it is, left to right.
  if (span.last - span.first <= 2 * kMaxOverwrite) {
    draw_stretch(row, span, writable);
    if (writable < cols_) draw_bottom_right(row);
    return;
  }
  // The changed stretches, apart where more than a few unchanged cells lie between.
  stretches_.clear();
  for (int col = span.first; col < std::min(span.last, writable); ++col) {
    if (want_[index(row, col)] == shown_[index(row, col)]) continue;
    if (!stretches_.empty() && col - stretches_.back().last <= kMaxOverwrite) {
      stretches_.back().last = col + 1;
    } else {
      stretches_.push_back({col, col + 1});
    }
  }
  // Right to left where the last stretch is nearer the cursor: a row drawn after
  // one that ended at its right starts there.
  if (stretches_.size() > 1 &&
      move_cost(row, stretches_.back().first) < move_cost(row, stretches_.front().first)) {
    std::reverse(stretches_.begin(), stretches_.end());
  }
  for (const Span& stretch : stretches_) draw_stretch(row, stretch, writable);
  if (writable < cols_) draw_bottom_right(row);
}

void Renderer::draw_stretch(int row, const Span& stretch, int writable) {
  int col = stretch.first;
  while (col < stretch.last && col < writable) {
    if (want_[index(row, col)] == shown_[index(row, col)]) {
      ++col;
      continue;
    }
    Run run = run_at(row, col, writable);
    if (erasable(want_[index(row, col)])) {
      if (const int after = erase_run(row, run); after >= 0) {
        col = after;
        continue;
      }
    }
    run.n = std::min(run.n, writable - col);
    if (!repeat_run(row, run)) write_run(row, run, writable);
    col += run.n;
  }
}

Renderer::Run Renderer::run_at(int row, int col, int writable) const {
  const std::size_t at = index(row, col);
  const Cell& want = want_[at];
  // A run of blanks may reach the bottom-right cell: erasing it scrolls nothing.
  const auto n = static_cast<std::size_t>((erasable(want) ? cols_ : writable) - col);
  Run run{col, 0, 0};
  for (std::size_t k = 0; k < n && want_[at + k] == want; ++k) {
    ++run.n;
    if (shown_[at + k] != want) ++run.differing;
  }
  return run;
}

int Renderer::erase_run(int row, const Run& run) {
  const Cell want = want_[index(row, run.col)];
  if (run.col + run.n == cols_ && cost_of(caps_.el) < run.differing) {
    move_to(row, run.col);
    set_pen(want.pen, true);
    out_ += caps_.el;
    mark_shown(row, run.col, cols_, want);
    return cols_;
  }
  if (run.n < 2) return -1;
  const std::string& erase_n = param(ech_, caps_.ech, run.n);
  // The cursor stays where erasing began: moving on costs about a cuf.
  const std::size_t onward = run.col + run.n < cols_ ? cost_of(param(cuf_, caps_.cuf, run.n)) : 0;
  if (cost_of(erase_n) + std::min<std::size_t>(onward, 8) >= run.differing) return -1;
  move_to(row, run.col);
  set_pen(want.pen, true);
  out_ += erase_n;
  mark_shown(row, run.col, run.col + run.n, want);
  return run.col + run.n;
}

bool Renderer::repeat_run(int row, const Run& run) {
  const Cell want = want_[index(row, run.col)];
  // rep repeats the glyph written just before it: only one of one byte (a line
  // of the line-drawing set is one), as terminals repeat no other reliably.
  if (!rep_usable_ || run.n <= 2 || want.length != 1) return false;
  const std::string& repeat = rep_suffix(run.n);
  if (repeat.size() + 1 >= run.differing) return false;
  write_cell(row, run.col, want);
  out_ += repeat;
  mark_shown(row, run.col, run.col + run.n, want);
  // Some terminals (libvterm) take a repeat that stops just before the last
  // column as waiting to wrap: the position is then not trusted.
  if (run.col + run.n >= cols_ - 1) {
    forget_position();
  } else {
    at_col_ = run.col + run.n;
  }
  return true;
}

void Renderer::write_run(int row, const Run& run, int writable) {
  const Cell want = want_[index(row, run.col)];
  const int next = run.col + run.n;
  // A line glyph just before more of them (a corner before its side) goes in
  // the line-drawing set with them.
  const bool before_lines = want.key != 0 && next < writable && want_[index(row, next)].key != 0 &&
                            want_[index(row, next)] != shown_[index(row, next)];
  for (int k = run.col; k < next; ++k) {
    if (shown_[index(row, k)] != want) {
      write_cell(row, k, want, key_now(want) || (before_lines && k == next - 1));
    }
  }
}

void Renderer::mark_shown(int row, int first, int last, const Cell& cell) {
  for (int k = first; k < last; ++k) shown_[index(row, k)] = cell;
}

void Renderer::draw_bottom_right(int row) {
  const int last = cols_ - 1;
  const std::size_t at = index(row, last);
  const Cell want = want_[at];
  if (want == shown_[at]) return;
  if (erasable(want) && !caps_.el.empty()) {
    move_to(row, last);
    set_pen(want.pen, true);
    out_ += caps_.el;
    shown_[at] = want;
    return;
  }
  // Written one column to the left, then pushed into place by inserting the
  // cell before it there: the cursor never passes the last column.
  // Without a way to insert, the cell is left as it is.
  const std::string& insert = caps_.ich1.empty() ? param(ich_, caps_.ich, 1) : caps_.ich1;
  if (last < 1 || insert.empty()) return;
  const Cell before = want_[at - 1];
  write_cell(row, last - 1, want);
  move_to(row, last - 1);
  out_ += insert;
  write_cell(row, last - 1, before);
  shown_[at] = want;
}

Pen Renderer::pen_ahead(int row, int col, const Cell& blank) const {
  if (col + 1 >= cols_ || pen_in_force(blank.pen, true)) return blank.pen;
  const Cell& next = want_[index(row, col + 1)];
  const bool shows_blank =
      next.pen.bg == blank.pen.bg && (next.pen.attrs & (Pen::kReverse | Pen::kUnderline)) == 0;
  if (is_blank(next) || !shows_blank || next == shown_[index(row, col + 1)]) return blank.pen;
  return next.pen;
}

void Renderer::write_cell(int row, int col, const Cell& cell, bool as_key) {
  move_to(row, col);
  if (is_blank(cell) && cell.pen.fg == Pen::kAnyColour) {
    // A blank just before a glyph on its background is drawn in the glyph's
    // pen: one SGR for both instead of two.
    const Pen pen = pen_ahead(row, col, cell);
    set_pen(pen, pen.fg == Pen::kAnyColour);
  } else {
    set_pen(cell.pen, false);
  }
  if (as_key) {
    set_acs(true);
    out_ += cell.key;
  } else {
    if (!(acs_on_ == 1 && same_in_both_sets(cell))) set_acs(cell.acs);
    out_.append(cell.text.data(), cell.length);
  }
  shown_[index(row, col)] = cell;
  // After the last column the cursor waits to wrap: where it is depends on the terminal.
  if (col + 1 >= cols_) {
    forget_position();
  } else {
    at_col_ = col + 1;
  }
}

std::size_t Renderer::overwrite_cost(int row, int from, int to) const {
  if (to - from > kMaxOverwrite || !pen_known_ || acs_on_ < 0) return kNever;
  std::size_t bytes = 0;
  for (int k = from; k < to; ++k) {
    const Cell& c = want_[index(row, k)];
    const bool same_pen =
        c.pen.fg == Pen::kAnyColour
            ? c.pen.bg == pen_.bg && (pen_.attrs & (Pen::kReverse | Pen::kUnderline)) == 0
            : c.pen == pen_;
    const bool same_set =
        c.acs == (acs_on_ == 1) || key_now(c) || (acs_on_ == 1 && same_in_both_sets(c));
    if (c != shown_[index(row, k)] || !same_pen || !same_set) return kNever;
    bytes += key_now(c) ? 1 : c.length;
  }
  return bytes;
}

Renderer::Plan<Renderer::Horizontal> Renderer::horizontal_plan(int row, int from, int to) {
  if (from == to) return {0, Horizontal::kStay};
  Plan<Horizontal> best{cost_of(param(hpa_, caps_.hpa, to)), Horizontal::kToColumn};
  auto consider = [&best](std::size_t cost, Horizontal how) {
    if (cost < best.cost) best = {cost, how};
  };
  if (to > from) {
    const int n = to - from;
    consider(repeated_cost(caps_.cuf1, n), Horizontal::kForwardSteps);
    consider(cost_of(param(cuf_, caps_.cuf, n)), Horizontal::kForwardBy);
    // Writing the cells in between again, when the terminal shows them already
    // and the pen and character set are theirs.
    consider(overwrite_cost(row, from, to), Horizontal::kOverwrite);
  } else {
    const int n = from - to;
    consider(repeated_cost(caps_.cub1, n), Horizontal::kBackSteps);
    consider(cost_of(param(cub_, caps_.cub, n)), Horizontal::kBackBy);
  }
  return best;
}

void Renderer::emit_horizontal(int row, int from, int to, Horizontal how) {
  switch (how) {
    case Horizontal::kStay:
      break;
    case Horizontal::kToColumn:
      out_ += param(hpa_, caps_.hpa, to);
      break;
    case Horizontal::kForwardSteps:
      append_repeated(out_, caps_.cuf1, to - from);
      break;
    case Horizontal::kForwardBy:
      out_ += param(cuf_, caps_.cuf, to - from);
      break;
    case Horizontal::kOverwrite:
      for (int k = from; k < to; ++k) {
        const Cell& c = want_[index(row, k)];
        if (key_now(c)) {
          out_ += c.key;
        } else {
          out_.append(c.text.data(), c.length);
        }
      }
      break;
    case Horizontal::kBackSteps:
      append_repeated(out_, caps_.cub1, from - to);
      break;
    case Horizontal::kBackBy:
      out_ += param(cub_, caps_.cub, from - to);
      break;
  }
}

Renderer::Plan<Renderer::Vertical> Renderer::vertical_plan(int row) {
  if (row == at_row_) return {0, Vertical::kStay};
  const int n = std::abs(row - at_row_);
  const bool down = row > at_row_;
  Plan<Vertical> best{cost_of(param(vpa_, caps_.vpa, row)), Vertical::kToRow};
  if (const std::size_t steps = repeated_cost(down ? caps_.cud1 : caps_.cuu1, n);
      steps < best.cost) {
    best = {steps, Vertical::kSteps};
  }
  const std::size_t by_n = cost_of(down ? param(cud_, caps_.cud, n) : param(cuu_, caps_.cuu, n));
  if (by_n < best.cost) best = {by_n, Vertical::kBy};
  return best;
}

void Renderer::emit_vertical(int row, Vertical how) {
  const int n = std::abs(row - at_row_);
  const bool down = row > at_row_;
  switch (how) {
    case Vertical::kStay:
      break;
    case Vertical::kToRow:
      out_ += param(vpa_, caps_.vpa, row);
      break;
    case Vertical::kSteps:
      append_repeated(out_, down ? caps_.cud1 : caps_.cuu1, n);
      break;
    case Vertical::kBy:
      out_ += down ? param(cud_, caps_.cud, n) : param(cuu_, caps_.cuu, n);
      break;
  }
}

void Renderer::end_attributes_before_move() {
  if (caps_.msgr || !pen_known_ || pen_.attrs == 0) return;
  out_ += caps_.sgr0;
  pen_ = Pen{};
  acs_on_ = sgr0_ends_acs_ ? 0 : -1;
}

Renderer::Move Renderer::plan_move(int row, int col) {
  Move move;
  const std::string& cup = cup_at(row, col);
  move.cost = cup.size();
  if (at_row_ < 0) return move;
  // From here, or from the row's start after a carriage return; or cup.
  move.vertical = vertical_plan(row);
  const Plan<Horizontal> here = horizontal_plan(row, at_col_, col);
  const std::size_t here_cost = move.vertical.cost + here.cost;
  std::size_t from_left_cost = kNever;
  Plan<Horizontal> from_left{kNever, Horizontal::kStay};
  if (col < at_col_) {
    from_left = horizontal_plan(row, 0, col);
    from_left_cost = cost_of(caps_.cr) + move.vertical.cost + from_left.cost;
  }
  if (move.cost <= std::min(here_cost, from_left_cost)) return move;
  move.use_cup = false;
  move.use_cr = from_left_cost < here_cost;
  move.horizontal = move.use_cr ? from_left : here;
  move.cost = std::min(here_cost, from_left_cost);
  return move;
}

std::size_t Renderer::move_cost(int row, int col) {
  if (at_row_ == row && at_col_ == col) return 0;
  return plan_move(row, col).cost;
}

void Renderer::move_to(int row, int col) {
  if (at_row_ == row && at_col_ == col) return;
  end_attributes_before_move();
  const std::string& cup = cup_at(row, col);
  if (at_row_ < 0) {
    out_ += (row == 0 && col == 0 && !caps_.home.empty() && caps_.home.size() < cup.size())
                ? caps_.home
                : cup;
  } else if (const Move move = plan_move(row, col); move.use_cup) {
    out_ += cup;
  } else {
    if (move.use_cr) out_ += caps_.cr;
    emit_vertical(row, move.vertical.how);
    emit_horizontal(row, move.use_cr ? 0 : at_col_, col, move.horizontal.how);
  }
  at_row_ = row;
  at_col_ = col;
}

Pen Renderer::target_pen(const Pen& pen, bool blank) const {
  Pen target = pen;
  if (blank) {
    target.fg = pen_known_ ? pen_.fg : std::int16_t{-1};
    target.attrs =
        pen_known_ ? static_cast<std::uint8_t>(pen_.attrs & (Pen::kBold | Pen::kBlink)) : 0;
  }
  return target;
}

bool Renderer::pen_in_force(const Pen& pen, bool blank) const {
  if (!pen_known_) return false;
  if (!blank) return pen_ == pen;
  return pen_.bg == pen.bg && (pen_.attrs & (Pen::kReverse | Pen::kUnderline)) == 0;
}

void Renderer::set_pen(const Pen& pen, bool blank) {
  if (pen_in_force(pen, blank)) return;
  const std::size_t start = out_.size();
  change_pen(target_pen(pen, blank));
  // One SGR instead of several, where the entry's strings allow it.
  if (const std::string merged = merged_sgr(std::string_view(out_).substr(start));
      !merged.empty() && merged.size() < out_.size() - start) {
    out_.replace(start, std::string::npos, merged);
  }
}

void Renderer::change_pen(const Pen& target) {
  const bool to_default = (target.fg == -1 && pen_.fg != -1) || (target.bg == -1 && pen_.bg != -1);
  // Attributes go off only all together; so do the colours without op.
  if (!pen_known_ || (pen_.attrs & ~target.attrs) != 0 || (to_default && caps_.op.empty())) {
    out_ += caps_.sgr0;
    pen_ = Pen{};
    pen_known_ = true;
    acs_on_ = sgr0_ends_acs_ ? 0 : -1;
  }
  const auto add = static_cast<std::uint8_t>(target.attrs & ~pen_.attrs);
  if (add & Pen::kBold) out_ += caps_.bold;
  if (add & Pen::kBlink) out_ += caps_.blink;
  if (add & Pen::kReverse) out_ += caps_.rev;
  if (add & Pen::kUnderline) out_ += caps_.smul;
  pen_.attrs = target.attrs;
  if ((target.fg == -1 && pen_.fg != -1) || (target.bg == -1 && pen_.bg != -1)) {
    out_ += caps_.op;
    pen_.fg = -1;
    pen_.bg = -1;
  }
  if (target.fg >= 0 && target.fg != pen_.fg) {
    out_ += param(setaf_, caps_.setaf, target.fg);
    pen_.fg = target.fg;
  }
  if (target.bg >= 0 && target.bg != pen_.bg) {
    out_ += param(setab_, caps_.setab, target.bg);
    pen_.bg = target.bg;
  }
}

void Renderer::set_acs(bool on) {
  const int state = on ? 1 : 0;
  if (acs_on_ == state) return;
  out_ += on ? caps_.smacs : caps_.rmacs;
  acs_on_ = state;
}

}  // namespace ira::platform::terminal
