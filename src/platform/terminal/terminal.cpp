#include "platform/terminal/terminal.h"

#include <signal.h>

#include <cstdlib>
#include <string>
#include <utility>

#include "platform/terminal/terminfo_keys.h"

namespace ira::platform::terminal {
namespace {

constexpr int kUnderlineCursor = 3;  // DECSCUSR: blinking underline, as the PC's cursor

// The terminal's own cursor shape: Ss with shape 0 is the user's default; Se is
// often a fixed shape (a steady block). Empty when the entry cannot set shapes.
std::string cursor_shape_reset(const Terminfo& entry) {
  const std::string ss = entry.text("Ss");
  if (ss.empty()) return {};
  std::string reset = format_capability(ss, 0);
  return reset.empty() ? entry.text("Se") : reset;
}

// The capabilities the screen is drawn with, the underline cursor included.
TerminalCaps drawing_caps(const OpenedTerminal& terminal) {
  TerminalCaps caps =
      load_caps(terminal.terminfo(), terminal.utf8(), std::getenv("NCURSES_NO_UTF8_ACS"));
  // Showing the cursor (cnorm) may reset its shape: the renderer sets it again.
  const std::string ss = terminal.terminfo().text("Ss");
  caps.cursor_shape = ss.empty() ? std::string() : format_capability(ss, kUnderlineCursor);
  return caps;
}

ColourDepth colour_depth(const TerminalCaps& caps) {
  const bool has_colours = caps.colours > 0 && !caps.setaf.empty() && !caps.setab.empty();
  return choose_colour_depth(has_colours, caps.colours, std::getenv("NO_COLOR"));
}

KeyDecoder key_decoder(const OpenedTerminal& terminal) {
  const Terminfo& entry = terminal.terminfo();
  return KeyDecoder(key_table_from_terminfo([&entry](const char* name) { return entry.raw(name); }),
                    terminal.utf8(), escape_timeout_ms(std::getenv("ESCDELAY")));
}

}  // namespace

Terminal::Terminal(std::unique_ptr<OpenedTerminal> terminal, Clock& clock)
    : opened_(std::move(terminal)),
      caps_(drawing_caps(*opened_)),
      life_(*opened_, caps_, cursor_shape_reset(opened_->terminfo())),
      display_(opened_->out_fd(), caps_, colour_depth(caps_), opened_->utf8(), life_.size().first,
               life_.size().second),
      keyboard_(opened_->in_fd(), key_decoder(*opened_)),
      clock_(clock) {
  display_.refresh();  // shows the size notice at once when the terminal is too small
}

Terminal::~Terminal() = default;

void Terminal::present(const Snapshot& snapshot) {
  display_.take(snapshot);
  follow_changes();
  display_.show();
}

std::optional<int> Terminal::next_key(std::optional<std::int64_t> deadline_cs) {
  bool polled = false;
  for (;;) {
    follow_changes();
    // While the screen does not fit, keys wait in the decoder, in order.
    if (const auto key = display_.fits() ? keyboard_.pop_key() : std::nullopt) return key;
    std::optional<std::int64_t> left_cs;
    if (deadline_cs) left_cs = *deadline_cs - clock_.now_cs();
    // Right after a read that emptied the input, a look that may not wait would
    // find nothing worth its system call; what comes meanwhile is read at the
    // next wait.
    if (left_cs && *left_cs <= 0 && (polled || keyboard_.read_all_there_was())) {
      keyboard_.forget_last_read();
      return std::nullopt;
    }
    const TerminalKeyboard::Wake wake = keyboard_.wait(left_cs, life_.watch_fd());
    polled = true;
    if (wake.signal) continue;
    if (wake.failed) life_.end_by(SIGHUP);
    if (wake.watch) life_.drain_watch();
    if (wake.input) end_if_asked(keyboard_.read(!display_.fits()));
    keyboard_.expire();
  }
}

void Terminal::idle(std::chrono::nanoseconds duration) {
  end_if_asked(clock_.pause(duration, keyboard_, !display_.fits()));
}

void Terminal::end_if_asked(TerminalKeyboard::Read read) {
  switch (read) {
    case TerminalKeyboard::Read::kBytes:
      return;
    case TerminalKeyboard::Read::kCtrlC:
      // Ctrl+C while the screen cannot be shown: the one way out the notice
      // offers. Ends by SIGINT, as a Ctrl+C in cooked mode would.
      life_.end_by(SIGINT);
    case TerminalKeyboard::Read::kGone:
      life_.end_by(SIGHUP);
  }
}

void Terminal::follow_changes() {
  if (life_.take_change() == TerminalLife::Change::kNone) return;
  const auto [rows, cols] = life_.size();
  display_.resize(rows, cols);
  display_.refresh();
}

}  // namespace ira::platform::terminal
