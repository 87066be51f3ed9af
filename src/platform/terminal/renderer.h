#pragma once

#include <array>
#include <bit>
#include <cstdint>
#include <string>
#include <vector>

#include "platform/terminal/colours.h"

// Drawing a grid of cells on a terminal with the fewest bytes its terminfo entry
// allows, keeping track of what the terminal shows between updates.
namespace ira::platform::terminal {

class Terminfo;

// The control strings the renderer uses, read once from terminfo (delays taken
// out); an empty string is a capability the terminal lacks. Parameterised ones
// are kept as templates and filled in on use.
struct TerminalCaps {
  // Moves: absolute, to a column or a row, relative by n, by one.
  std::string cup, home, hpa, vpa, cuf, cub, cuu, cud, cuf1, cub1, cuu1, cud1, cr;
  // Erasing: clear screen, to end of screen, to end of line, n characters; repeat.
  std::string clear, ed, el, ech, rep;
  // Inserting one blank, or n.
  std::string ich1, ich;
  // Synchronized output: the template that begins (1) and ends (2) a frame.
  std::string sync;
  // Attributes and colours.
  std::string sgr0, bold, blink, rev, smul, setaf, setab, op;
  // The line-drawing set, and the character each of its keys is drawn as (0: none).
  std::string smacs, rmacs;
  std::array<char, 128> acs{};
  // The cursor: hidden, shown, and the shape set again whenever it is shown.
  std::string civis, cnorm, cursor_shape;
  bool bce = false;   // erasing fills with the current background colour
  bool am = false;    // writing the last column wraps
  bool xenl = false;  // ... but only at the next character
  bool msgr = false;  // moving is safe with attributes on
  // The locale's character set is UTF-8: rep is never sent (many terminals
  // ignore it there, or repeat only a glyph of one byte).
  bool utf8 = false;
  // Line drawing as Unicode glyphs, never the line-drawing set: a UTF-8 locale
  // and an entry with U8#1 or NCURSES_NO_UTF8_ACS set (smacs, rmacs and acs are
  // then empty).
  bool unicode_lines = false;
  int colours = 0;
};

// Reads the capabilities of an entry for a locale whose character set is UTF-8
// or not, with the value of NCURSES_NO_UTF8_ACS (nullptr: unset; a number other
// than 0 asks for Unicode line drawing). A parameterised capability that cannot
// be filled in with numbers, or formats to nothing or to more than a screen's
// worth, is left empty. cursor_shape is left to the caller.
TerminalCaps load_caps(const Terminfo& entry, bool utf8, const char* no_utf8_acs = nullptr);

// The attributes of a cell as the renderer draws them.
struct Pen {
  static constexpr std::int16_t kAnyColour = -2;  // a blank's foreground: not seen
  enum : std::uint8_t { kBold = 1, kBlink = 2, kReverse = 4, kUnderline = 8 };
  std::int16_t fg = -1;  // terminal colour number; -1 the terminal's default
  std::int16_t bg = -1;
  std::uint8_t attrs = 0;
  bool operator==(const Pen&) const = default;
};

// The pen of a style (its `invisible` is the caller's: it draws a blank).
Pen pen_for(const CellStyle& style);

// One cell: a glyph of one column as UTF-8 bytes, or a key of the line-drawing
// set (already mapped through acsc) when acs is set; and its pen. A UTF-8 glyph
// that the terminal's line-drawing set also shows has that key too: the renderer
// may draw it either way (in the set it is one byte, cheaper in runs).
struct Cell {
  std::array<char, 4> text{' ', 0, 0, 0};
  std::uint8_t length = 1;
  bool acs = false;
  Pen pen{};
  char key = 0;
  // Member by member, the glyph's four bytes as one word: the renderer compares
  // cells on every key, and a comparison of the array is a call to memcmp.
  bool operator==(const Cell& other) const {
    return std::bit_cast<std::uint32_t>(text) == std::bit_cast<std::uint32_t>(other.text) &&
           length == other.length && acs == other.acs && pen == other.pen && key == other.key;
  }
};

// A cell of one UTF-8 character (1 to 4 bytes).
Cell text_cell(char32_t ch, const Pen& pen);

// The cell a line-drawing key (q, x, l, k, ...) is drawn as: the terminal's
// line-drawing character where it has one, the Unicode glyph where lines are
// drawn as Unicode, an ASCII stand-in otherwise.
Cell line_drawing_cell(const TerminalCaps& caps, char key, const Pen& pen);

// How the cell buffer's character codes and attribute bytes are drawn on one
// terminal: code page 437 as Unicode glyphs where the locale is UTF-8 and shows
// them in one column, otherwise the line-drawing set and ASCII; attributes by
// the colour depth.
class CellTable {
 public:
  // caps: the terminal's line-drawing set; utf8: whether its character set is UTF-8.
  CellTable(const TerminalCaps& caps, ColourDepth depth, bool utf8);
  // The cell drawn for a character code in an attribute.
  Cell cell(std::uint8_t ch, std::uint8_t attribute) const {
    Cell c = glyphs_[invisible_[attribute] ? ' ' : ch];
    c.pen = pens_[attribute];
    return c;
  }

 private:
  std::array<Pen, 256> pens_{};
  std::array<bool, 256> invisible_{};
  std::array<Cell, 256> glyphs_{};  // in the default pen
};

// A pure renderer over a grid of the terminal's size: cells and the cursor are
// set, render() gives the bytes that bring the terminal from what it showed
// after the last render() to the new grid. The terminal's cursor position,
// pen, line-drawing state and cursor visibility are kept between updates, so
// nothing is sent twice. Output translation (ONLCR) must be off: a line feed
// moves down only.
class Renderer {
 public:
  // caps: kept by reference; the grid starts blank and unknown to the terminal.
  Renderer(const TerminalCaps& caps, int rows, int cols);

  // A new grid size: everything blank, everything drawn again.
  void resize(int rows, int cols);
  // The terminal's state is unknown (it was stopped, another program wrote to
  // it): the next render() repaints everything.
  void invalidate();

  // Sets a cell of the grid; rows and columns outside it are ignored.
  void put(int row, int col, const Cell& cell);
  // Where the cursor is to be left, and whether it is shown.
  void set_cursor(int row, int col, bool visible);

  // The bytes of the update; empty when the terminal already shows the grid.
  const std::string& render();

  int rows() const { return rows_; }
  int cols() const { return cols_; }

 private:
  struct Span {
    int first = 0;  // changed columns first to last - 1, none when first >= last
    int last = 0;
  };
  struct ParamCache {
    std::vector<std::string> text;
    std::vector<std::uint8_t> known;
  };
  // Cells col to col + n - 1 of a row want one cell; `differing` of them show another.
  struct Run {
    int col = 0;
    int n = 0;
    std::size_t differing = 0;
  };
  // The ways along a row: to the column (hpa), by single steps or by n, forward
  // or back, or writing again the cells in between.
  enum class Horizontal : std::uint8_t {
    kStay,
    kToColumn,
    kForwardSteps,
    kForwardBy,
    kOverwrite,
    kBackSteps,
    kBackBy
  };
  // The ways up or down: to the row (vpa), by single steps, or by n.
  enum class Vertical : std::uint8_t { kStay, kToRow, kSteps, kBy };
  template <typename How>
  struct Plan {
    std::size_t cost = 0;  // bytes
    How how{};
  };

  static bool is_blank(const Cell& cell);
  // Whether a cell shows the same in the line-drawing set as outside it.
  static bool same_in_both_sets(const Cell& cell);
  static Cell canonical(const Cell& cell);
  bool erasable(const Cell& cell) const;
  // A parameterised capability filled in with n, kept once made; empty when absent.
  const std::string& param(ParamCache& cache, const std::string& capability, int n) {
    const auto i = static_cast<std::size_t>(n);
    if (n >= 0 && i < cache.known.size() && cache.known[i]) return cache.text[i];
    return make_param(cache, capability, n);
  }
  const std::string& make_param(ParamCache& cache, const std::string& capability, int n);
  const std::string& cup_at(int row, int col);
  // rep's text after its character: repeats the glyph just written up to n in all.
  const std::string& rep_suffix(int n);

  // Where a cell is in the grid.
  std::size_t index(int row, int col) const {
    return static_cast<std::size_t>(row) * static_cast<std::size_t>(cols_) +
           static_cast<std::size_t>(col);
  }
  // The clear screen's fill colour: the background most erasable blanks have.
  std::int16_t fill_colour() const;
  void repaint_all();
  void mark_all_rows();
  void erase_to_end();
  // Draws a row's changed cells, its stretches left to right or right to left.
  void render_row(int row);
  // Draws the changed cells of columns stretch.first to stretch.last - 1.
  void draw_stretch(int row, const Span& stretch, int writable);
  // The run of cells equal to the one at col; columns up to `writable` (or the
  // row's end for an erasable blank).
  Run run_at(int row, int col, int writable) const;
  // Erases a run of blanks with el or ech where that is shortest: the column
  // after what was erased, or -1 when it is left to be written.
  int erase_run(int row, const Run& run);
  // Writes a run's first cell and repeats it with rep where that is allowed (a
  // glyph of one byte outside UTF-8) and shortest.
  bool repeat_run(int row, const Run& run);
  // Writes the cells of a run that differ.
  void write_run(int row, const Run& run, int writable);
  void mark_shown(int row, int first, int last, const Cell& cell);
  void draw_bottom_right(int row);
  // The pen to write a blank at (row, col) in: the next cell's where that one is
  // drawn next in the blank's background, else the blank's own.
  Pen pen_ahead(int row, int col, const Cell& blank) const;
  // Writes a cell; in the line-drawing set when `as_key` (the cell has a key).
  void write_cell(int row, int col, const Cell& cell, bool as_key = false);
  // Whether a cell with a key is best written with it now: the set is on already.
  bool key_now(const Cell& cell) const { return cell.key != 0 && acs_on_ == 1; }
  // A way to a cell from the cursor: cup, or a vertical and a horizontal part
  // after a carriage return or not.
  struct Move {
    std::size_t cost = 0;
    bool use_cup = true;
    bool use_cr = false;
    Plan<Vertical> vertical{};
    Plan<Horizontal> horizontal{};
  };
  Move plan_move(int row, int col);
  // The bytes a move to the cell would take now.
  std::size_t move_cost(int row, int col);
  void move_to(int row, int col);
  // Takes the attributes off before a move where moving with them is not safe.
  void end_attributes_before_move();
  // The cheapest way from the cursor's row to `row`.
  Plan<Vertical> vertical_plan(int row);
  void emit_vertical(int row, Vertical how);
  // The cheapest way from column `from` to `to` on `row`.
  Plan<Horizontal> horizontal_plan(int row, int from, int to);
  // The bytes that write again the cells from..to - 1, kNever where one of them
  // is not shown already in the pen and character set now in force.
  std::size_t overwrite_cost(int row, int from, int to) const;
  void emit_horizontal(int row, int from, int to, Horizontal how);
  void set_pen(const Pen& pen, bool blank);
  // The pen actually set for `pen`: for a blank, only its background matters.
  Pen target_pen(const Pen& pen, bool blank) const;
  // Whether the pen in force already draws `pen` (a blank when `blank`).
  bool pen_in_force(const Pen& pen, bool blank) const;
  // Sends what turns the attributes and colours from the pen in force to `target`.
  void change_pen(const Pen& target);
  void set_acs(bool on);
  void forget_position() { at_row_ = -1; }

  const TerminalCaps& caps_;
  int rows_ = 0;
  int cols_ = 0;
  std::vector<Cell> want_;
  std::vector<Cell> shown_;
  std::vector<Span> dirty_;
  std::vector<int> dirty_rows_;  // the rows whose span is not empty, in any order
  std::vector<Span> stretches_;  // of the row being drawn
  bool all_unknown_ = true;
  std::string out_;

  // The terminal's state as the bytes sent so far left it.
  int at_row_ = -1;  // -1: position unknown
  int at_col_ = 0;
  bool pen_known_ = false;
  Pen pen_{};
  int acs_on_ = -1;   // -1 unknown
  int visible_ = -1;  // -1 unknown
  int cursor_row_ = 0, cursor_col_ = 0;
  bool cursor_visible_ = true;
  bool sgr0_ends_acs_ = false;

  ParamCache cuf_, cub_, cuu_, cud_, hpa_, vpa_, ech_, rep_, setaf_, setab_, ich_;
  std::string sync_begin_, sync_end_;
  std::vector<std::string> cup_cache_;
  bool rep_usable_ = false;
};

}  // namespace ira::platform::terminal
