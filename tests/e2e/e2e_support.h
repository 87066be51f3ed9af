#pragma once

#include <gtest/gtest.h>
#include <stdlib.h>

#include <cstdlib>
#include <filesystem>
#include <ostream>
#include <string>
#include <string_view>
#include <vector>

#include "session_end.h"
#include "temp_dir.h"
#include "tmux_session.h"

namespace ira::e2e {

// The test kit's session, its end and its files, by their short names here.
using testing::exit_from_final_choice;
using testing::expect_exit_and_restored;
using testing::expect_terminal_restored;
using testing::quote;
using testing::run;
using testing::screen_dump;
using testing::TempDir;
using testing::TmuxSession;
using testing::tty_modes;
using testing::line_drawing_glyph;

// Options for a session whose printer is `printer` (IRA60_PRINTER), run in `dir`
// (a fresh directory when empty).
inline TmuxSession::Options printer_options(const std::string& printer,
                                            const std::filesystem::path& dir = {}) {
  TmuxSession::Options options;
  options.env["IRA60_PRINTER"] = printer;
  options.dir = dir;
  return options;
}

// True when `part` occurs in `s`.
inline bool contains(const std::string& s, const std::string& part) {
  return s.find(part) != std::string::npos;
}

// The screen column at which `text` first occurs in a captured row, or -1; the row
// is UTF-8, one column per character.
inline int column_of(const std::string& row, const std::string& text) {
  const std::size_t at = row.find(text);
  if (at == std::string::npos) return -1;
  int column = 0;
  for (std::size_t i = 0; i < at; ++i)
    if ((static_cast<unsigned char>(row[i]) & 0xC0) != 0x80) ++column;
  return column;
}

// True when a captured row holds nothing but blanks.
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

// The cells of every row of a capture made with escapes. An SGR and the
// line-drawing set stay in force across rows.
inline std::vector<std::vector<ShownCell>> shown_cells(const std::vector<std::string>& rows) {
  std::vector<std::vector<ShownCell>> out;
  int fg = -1;
  int bg = -1;
  bool line_drawing = false;
  for (const auto& row : rows) {
    out.emplace_back();
    for (std::size_t i = 0; i < row.size();) {
      if (row[i] == '\x0e' || row[i] == '\x0f') {
        line_drawing = row[i++] == '\x0e';
        continue;
      }
      if (row.compare(i, 2, "\x1b[") == 0) {
        const std::size_t end = row.find('m', i);
        if (end == std::string::npos) break;
        std::vector<int> params;
        std::string number;
        for (char c : row.substr(i + 2, end - i - 2) + ";") {
          if (c == ';') {
            params.push_back(number.empty() ? 0 : std::stoi(number));
            number.clear();
          } else {
            number += c;
          }
        }
        for (std::size_t p = 0; p < params.size(); ++p) {
          const int v = params[p];
          if (v == 0) fg = bg = -1;
          if (v == 39) fg = -1;
          if (v == 49) bg = -1;
          if (v >= 30 && v <= 37) fg = v - 30;
          if (v >= 90 && v <= 97) fg = v - 90 + 8;
          if (v >= 40 && v <= 47) bg = v - 40;
          if (v >= 100 && v <= 107) bg = v - 100 + 8;
          if ((v == 38 || v == 48) && p + 2 < params.size() && params[p + 1] == 5) {
            (v == 38 ? fg : bg) = params[p + 2];
            p += 2;
          }
        }
        i = end + 1;
        continue;
      }
      // One cell per character: its UTF-8 continuation bytes go with it.
      std::size_t next = i + 1;
      while (next < row.size() && (static_cast<unsigned char>(row[next]) & 0xC0) == 0x80) ++next;
      ShownCell cell{line_drawing ? line_drawing_glyph(row[i]) : row.substr(i, next - i), fg, bg};
      if (cell.glyph == " ") cell.fg = -1;
      out.back().push_back(std::move(cell));
      i = next;
    }
  }
  return out;
}

// True when the printer readiness box stands in the middle of the screen.
inline bool readiness_box_shown(const TmuxSession& s) {
  return column_of(s.row(9), "Printer apparantly not ready") == 23 &&
         column_of(s.row(10), "Press a key when printer is ready") == 23 &&
         column_of(s.row(11), "Or press ESCAPE to abort") == 23 &&
         column_of(s.row(13), "Press a key...") == 23;
}

inline bool blank(const std::string& row) {
  return row.find_first_not_of(' ') == std::string::npos;
}

// Keeps the contribution of 2,000, enters rate 8.0 and age 30, and waits for the total.
inline bool enter_worked_example(const TmuxSession& s) {
  if (!s.wait_for_text("Assuming That $  2,000")) return false;
  s.keys("Enter");
  s.type("8.0");
  s.type("30");
  return s.wait_for_text("Total Value of IRA at Age 60: $ ****259,288.05");
}

}  // namespace ira::e2e
