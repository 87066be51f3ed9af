#pragma once

#include <sys/types.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "screen_picture.h"

// Real terminal programs on a private X server (Xvfb), typed at through the X
// keyboard as a person would, and read back through the terminal's own screen
// dump and a screenshot of its window.
namespace ira::testing {

// A virtual X server of the test's own, on a display number nobody else uses.
class XServer {
 public:
  XServer();
  ~XServer();
  XServer(const XServer&) = delete;
  XServer& operator=(const XServer&) = delete;

  // ":N", or empty when the server did not start (failure() says why).
  const std::string& display() const { return display_; }
  const std::string& failure() const { return failure_; }

 private:
  pid_t pid_ = -1;
  std::string display_;
  std::string failure_;
};

// The terminal programs, each in its own settings but for font and size.
// GNU screen and tmux run in an xterm (TERM=xterm-256color), as they are used.
enum class TerminalProgram { kXterm, kRxvtUnicode, kSt, kGnuScreen, kTmux };

// What a test of the program needs that is not installed, in words; empty when
// all of it is there.
std::string missing_for(TerminalProgram program);

class RealTerminal {
 public:
  struct Options {
    TerminalProgram program = TerminalProgram::kXterm;
    std::string term;     // TERM xterm announces (-tn); the others set their own
    std::string command;  // the shell command the terminal runs, in `dir`
  };

  // Starts the terminal on `x` with `command` and waits for its window; the
  // dumps, pictures and logs go to `dir`.
  RealTerminal(const XServer& x, Options options, const std::filesystem::path& dir);
  ~RealTerminal();
  RealTerminal(const RealTerminal&) = delete;
  RealTerminal& operator=(const RealTerminal&) = delete;

  // True once the window is there and has the keyboard focus.
  bool started() const { return !window_.empty(); }
  // What the terminal programs wrote to their standard error, for failure messages.
  std::string log() const;

  // Types text, or presses a key by its X name ("Return", "Escape", "shift+Print").
  void type(const std::string& text) const;
  void key(const std::string& name) const;

  // The rows the terminal shows, by its own screen dump (the visible screen only);
  // empty when it made none.
  std::vector<std::string> dump() const;
  // A screenshot of the window once it has stopped changing.
  std::optional<ScreenPicture> picture() const;

  // Polls until the terminal's dump shows `text` somewhere (or, for the second,
  // nowhere); false after `limit`.
  bool wait_for_text(const std::string& text,
                     std::chrono::milliseconds limit = std::chrono::seconds(10)) const;
  bool wait_until_gone(const std::string& text,
                       std::chrono::milliseconds limit = std::chrono::seconds(10)) const;

 private:
  std::string x_command(const std::string& command) const;
  bool wait_for_shown(const std::string& text, bool shown, std::chrono::milliseconds limit) const;
  std::vector<std::string> xterm_dump() const;
  std::vector<std::string> rxvt_dump() const;
  std::vector<std::string> st_dump() const;

  Options options_;
  std::filesystem::path dir_;
  std::string display_;
  std::string window_;  // the X window id, decimal
  pid_t pid_ = -1;      // the terminal program, leader of its own process group
};

}  // namespace ira::testing
