#pragma once

#include <gtest/gtest.h>

#include <string>

#include "tmux_session.h"

// The end of a session: the program gone with the status it should have, and the
// terminal given back as the user had it.
namespace ira::testing {

// Every row of the pane, one a line, for failure messages.
inline std::string screen_dump(const TmuxSession& s) {
  std::string text;
  for (const std::string& r : s.screen()) text += r + "\n";
  return text;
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
  EXPECT_TRUE(modes.find(" icanon ") != std::string::npos &&
              modes.find(" echo ") != std::string::npos)
      << modes;
}

// Waits for the program to end, then checks its exit status and that the terminal
// was given back. A program still running is a fatal failure, with the screen.
inline void expect_exit_and_restored(const TmuxSession& s, int status = 0) {
  ASSERT_TRUE(s.wait_for_exit()) << screen_dump(s);
  EXPECT_EQ(s.exit_status(), status);
  expect_terminal_restored(s);
}

// Ends the program from the final choice ("e") and checks that it left cleanly.
inline void exit_from_final_choice(const TmuxSession& s) {
  s.type("e");
  expect_exit_and_restored(s, 0);
}

}  // namespace ira::testing
