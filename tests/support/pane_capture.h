#pragma once

#include <ostream>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

// Reading a capture made with escapes (tmux's capture-pane -e, a terminal's
// dump): one parser, read either as cells with their colours or as plain text.
namespace ira::testing {

// The character a key of the line-drawing set shows (tmux captures such a cell
// as the key between SO and SI); the key itself where it is not a line.
inline std::string line_drawing_glyph(char key) {
  constexpr std::string_view kKeys = "jklmnqtuvwx";
  constexpr const char* kGlyphs[] = {"┘", "┐", "┌", "└", "┼", "─", "├", "┤", "┴", "┬", "│"};
  const std::size_t at = kKeys.find(key);
  return at == std::string_view::npos ? std::string(1, key) : kGlyphs[at];
}

// One cell of a capture made with escapes: its glyph and colours (256-colour
// palette entries; -1 the terminal's default). A blank shows no foreground, so
// its foreground is left at -1: two screens that look the same compare equal.
struct ShownCell {
  std::string glyph;
  int fg = -1;
  int bg = -1;
  bool operator==(const ShownCell&) const = default;
};

inline void PrintTo(const ShownCell& c, std::ostream* out) {
  *out << '"' << c.glyph << "\" " << c.fg << '/' << c.bg;
}

// The numbers of an SGR's parameters; an empty one is 0.
inline std::vector<int> sgr_numbers(std::string_view parameters) {
  std::vector<int> numbers;
  std::string number;
  for (char c : std::string(parameters) + ";") {
    if (c == ';') {
      numbers.push_back(number.empty() ? 0 : std::stoi(number));
      number.clear();
    } else {
      number += c;
    }
  }
  return numbers;
}

// The colour one SGR number sets: 30-37 and 90-97 the foreground, 40-47 and
// 100-107 the background, 39, 49 and 0 the defaults; others set none.
inline void apply_sgr_number(int v, int& fg, int& bg) {
  if (v == 0) fg = bg = -1;
  if (v == 39) fg = -1;
  if (v == 49) bg = -1;
  if (v >= 30 && v <= 37) fg = v - 30;
  if (v >= 90 && v <= 97) fg = v - 90 + 8;
  if (v >= 40 && v <= 47) bg = v - 40;
  if (v >= 100 && v <= 107) bg = v - 100 + 8;
}

// The colours a capture's SGR sets (`parameters` between "\x1b[" and "m"), from
// those in force: those of each number, and 38;5;N the foreground, 48;5;N the
// background.
inline void apply_sgr(std::string_view parameters, int& fg, int& bg) {
  const std::vector<int> params = sgr_numbers(parameters);
  for (std::size_t p = 0; p < params.size(); ++p) {
    const int v = params[p];
    apply_sgr_number(v, fg, bg);
    if ((v == 38 || v == 48) && p + 2 < params.size() && params[p + 1] == 5) {
      (v == 38 ? fg : bg) = params[p + 2];
      p += 2;
    }
  }
}

// Where the character at `i` of a capture ends: its UTF-8 continuation bytes go
// with it.
inline std::size_t character_end(const std::string& capture, std::size_t i) {
  std::size_t next = i + 1;
  while (next < capture.size() && (static_cast<unsigned char>(capture[next]) & 0xC0) == 0x80)
    ++next;
  return next;
}

// The capture read so far: its rows, and the colours and character set in force.
struct CaptureReader {
  std::vector<std::vector<ShownCell>> rows{{}};  // the first row, empty
  int fg = -1;
  int bg = -1;
  bool line_drawing = false;

  // Reads the CSI at `i` ("\x1b[" ... a final byte), taking the colours of an
  // SGR; where it ends.
  std::size_t read_csi(const std::string& capture, std::size_t i) {
    std::size_t end = i + 2;
    while (end < capture.size() && (capture[end] < 0x40 || capture[end] > 0x7E)) ++end;
    if (end < capture.size() && capture[end] == 'm')
      apply_sgr(std::string_view(capture).substr(i + 2, end - i - 2), fg, bg);
    return end + 1;
  }

  // Reads the character at `i` into a cell of the last row; where it ends.
  std::size_t read_cell(const std::string& capture, std::size_t i) {
    const std::size_t next = character_end(capture, i);
    std::string glyph = capture.substr(i, next - i);
    if (line_drawing && next == i + 1) glyph = line_drawing_glyph(capture[i]);
    ShownCell cell{std::move(glyph), fg, bg};
    if (cell.glyph == " ") cell.fg = -1;
    rows.back().push_back(std::move(cell));
    return next;
  }
};

// The cells of every row of a capture made with escapes, one row per line (a
// capture that ends in a newline ends in an empty row). An SGR and the
// line-drawing set stay in force across rows; other escape sequences (a CSI
// that is not an SGR, a character set's designation) show nothing.
inline std::vector<std::vector<ShownCell>> shown_cells(const std::string& capture) {
  CaptureReader reader;
  for (std::size_t i = 0; i < capture.size();) {
    const char c = capture[i];
    if (c == '\n') {
      reader.rows.emplace_back();
      ++i;
    } else if (c == '\x0e' || c == '\x0f') {
      reader.line_drawing = c == '\x0e';
      ++i;
    } else if (capture.compare(i, 2, "\x1b[") == 0) {
      i = reader.read_csi(capture, i);
    } else if (c == '\x1b' && i + 2 < capture.size() &&
               (capture[i + 1] == '(' || capture[i + 1] == ')')) {
      i += 3;
    } else {
      i = reader.read_cell(capture, i);
    }
  }
  return reader.rows;
}

// The cells of captured rows (as a session's screen gives them with escapes).
inline std::vector<std::vector<ShownCell>> shown_cells(const std::vector<std::string>& rows) {
  std::string capture;
  for (const std::string& row : rows) capture += row + "\n";
  auto cells = shown_cells(capture);
  cells.pop_back();  // the empty row after the last newline
  return cells;
}

// A capture made with escapes as the text it shows: escape sequences left out,
// cells of the line-drawing set as their glyphs, rows ended as in the capture.
inline std::string shown_text(const std::string& capture) {
  std::string text;
  bool first = true;
  for (const auto& row : shown_cells(capture)) {
    if (!first) text += '\n';
    first = false;
    for (const ShownCell& cell : row) text += cell.glyph;
  }
  return text;
}

}  // namespace ira::testing
