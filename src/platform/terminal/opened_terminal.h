#pragma once

#include <memory>
#include <string>

#include "platform/api.h"
#include "platform/terminal/terminfo.h"
#include "platform/terminal/tty.h"

IRA60_API_BEGIN
namespace ira::platform::terminal {

// A terminal the program can draw on: its descriptors, its terminfo entry and
// whether it speaks UTF-8, chosen and checked before a byte is written to it.
// Closes what it opened.
class OpenedTerminal {
 public:
  OpenedTerminal(const TtyFds& fds, std::unique_ptr<Terminfo> terminfo, bool utf8)
      : fds_(fds), terminfo_(std::move(terminfo)), utf8_(utf8) {}
  ~OpenedTerminal();
  OpenedTerminal(const OpenedTerminal&) = delete;
  OpenedTerminal& operator=(const OpenedTerminal&) = delete;

  // The keyboard.
  int in_fd() const { return fds_.in; }
  // The display; all output goes here.
  int out_fd() const { return fds_.out; }
  const Terminfo& terminfo() const { return *terminfo_; }
  bool utf8() const { return utf8_; }

 private:
  TtyFds fds_;
  std::unique_ptr<Terminfo> terminfo_;  // never null
  bool utf8_;
};

// The terminal to use, or why there is none.
struct TerminalOpening {
  std::unique_ptr<OpenedTerminal> terminal;  // null when it cannot be used
  std::string problem;                       // then one line for stderr, without its newline
};

// Finds the terminal (stdin and stdout, or /dev/tty) and its terminfo entry,
// and checks that it can place the cursor. Sets the locale's character type
// (only that: numbers are formatted by the program itself). Writes nothing.
TerminalOpening open_terminal();

}  // namespace ira::platform::terminal
IRA60_API_END
