#pragma once

#include <gtest/gtest.h>
#include <stdlib.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "temp_dir.h"
#include "tmux_session.h"

namespace ira::e2e {

// A fresh directory of its own, removed with everything in it.
using TempDir = platform::posix::testing::TempDir;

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
inline bool blank(const std::string& row) {
  return row.find_first_not_of(' ') == std::string::npos;
}

// The terminal's line modes as stty shows them ("icanon", "-echo", ...).
inline std::string tty_modes(const TmuxSession& s) {
  std::string modes = " " + run("stty -F " + quote(s.format("#{pane_tty}")) + " -a 2>&1") + " ";
  for (char& c : modes)
    if (c == '\n') c = ' ';
  return modes;
}

// The terminal was given back: normal screen, cursor shown, line editing and echo on.
inline void expect_terminal_restored(const TmuxSession& s) {
  EXPECT_EQ(s.format("#{alternate_on}"), "0");
  EXPECT_EQ(s.format("#{cursor_flag}"), "1");
  const std::string modes = tty_modes(s);
  EXPECT_TRUE(contains(modes, " icanon ") && contains(modes, " echo ")) << modes;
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
