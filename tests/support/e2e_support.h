#pragma once

// Helpers of the end-to-end tests: the real binary in a tmux session, and what
// its screens and runs show.

#include <gtest/gtest.h>
#include <stdlib.h>

#include <cstdlib>
#include <filesystem>
#include <ostream>
#include <string>
#include <string_view>
#include <vector>

#include "pane_capture.h"
#include "run_program.h"
#include "session_end.h"
#include "temp_dir.h"
#include "tmux_session.h"

namespace ira::e2e {

// The test kit's session, its end, its files, its capture reader and its program
// runner, by their short names here.
using testing::exit_from_final_choice;
using testing::expect_exit_and_restored;
using testing::expect_terminal_restored;
using testing::in_ci;
using testing::joined;
using testing::line_drawing_glyph;
using testing::ProgramResult;
using testing::quote;
using testing::run;
using testing::run_program;
using testing::RunOptions;
using testing::screen_dump;
using testing::shown_cells;
using testing::ShownCell;
using testing::TempDir;
using testing::TmuxSession;
using testing::tty_modes;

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

// True when the printer readiness box stands in the middle of the screen.
inline bool readiness_box_shown(const TmuxSession& s) {
  return column_of(s.row(9), "Printer apparantly not ready") == 23 &&
         column_of(s.row(10), "Press a key when printer is ready") == 23 &&
         column_of(s.row(11), "Or press ESCAPE to abort") == 23 &&
         column_of(s.row(13), "Press a key...") == 23;
}

// True when a captured row holds nothing but blanks.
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
