#include "platform/terminal/terminal.h"

#include <langinfo.h>
#include <poll.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <climits>
#include <clocale>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <cwchar>
#include <vector>

#include "platform/terminal/cp437.h"
#include "platform/terminal/resize_watch.h"
#include "platform/terminal/restore.h"
#include "platform/terminal/signal_owner.h"
#include "platform/terminal/terminfo_keys.h"

#define NCURSES_NOMACROS
#define NCURSES_WIDECHAR 1
#include <curses.h>

namespace ira::platform::terminal {
namespace {

constexpr int kUnderlineCursor = 3;  // DECSCUSR: blinking underline, as the PC's cursor
constexpr std::size_t kReadChunk = 256;
constexpr char kCtrlC = 0x03;

std::int64_t now_ms() {
  return std::chrono::duration_cast<std::chrono::milliseconds>(
             std::chrono::steady_clock::now().time_since_epoch())
      .count();
}

// A string capability of the current terminal; empty when it lacks one.
std::string capability(const char* name) {
  return strip_padding(tigetstr(name));
}

// Sends a control string now. ncurses' putp() would go through stdio and
// arrive only at the next stdio flush, out of order with ncurses' own output.
void send(int fd, const std::string& bytes) {
  const char* data = bytes.data();
  std::size_t left = bytes.size();
  while (left > 0) {
    const ssize_t n = ::write(fd, data, left);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return;
    data += n;
    left -= static_cast<std::size_t>(n);
  }
}

// Signals whose dispositions ncurses may change; put back when we are done.
constexpr int kNcursesSignals[] = {SIGINT, SIGTERM, SIGTSTP, SIGWINCH};

}  // namespace

Terminal::Terminal(Clock& clock) : clock_(clock) {
  // Only the character type: the rest of the program formats numbers itself
  // and must not pick up a decimal comma from the user's locale.
  std::setlocale(LC_CTYPE, "");
  utf8_ = std::strcmp(nl_langinfo(CODESET), "UTF-8") == 0;

  // Nothing is written anywhere before these checks pass.
  TtyChoice choice = open_tty();
  if (!choice.fds) {
    std::fprintf(stderr, "ira60: needs a terminal: %s\n", choice.problem.c_str());
    std::exit(EXIT_FAILURE);
  }
  tty_ = *choice.fds;
  if (const auto why = refusal(read_term_facts(tty_.out))) {
    std::fprintf(stderr, "%s\n", why->c_str());
    close_tty(tty_);
    std::exit(EXIT_FAILURE);
  }
  if (tty_.opened) {
    out_file_ = fdopen(dup(tty_.out), "w");
    in_file_ = fdopen(dup(tty_.in), "r");
  }

  RestorePlan plan;
  plan.out_fd = tty_.out;
  plan.tty_fd = tty_.in;
  if (termios modes{}; tcgetattr(tty_.in, &modes) == 0) {
    plan.modes = modes;
    program_modes_ = program_modes(modes);
  }
  for (const int signal_number : kNcursesSignals) remember_disposition(signal_number);

  screen_ = newterm(nullptr, out_file_ != nullptr ? out_file_ : stdout,
                    in_file_ != nullptr ? in_file_ : stdin);
  if (screen_ == nullptr) {
    const char* term = std::getenv("TERM");
    std::fprintf(stderr, "ira60: cannot use this terminal: TERM=%s\n", term ? term : "");
    std::exit(EXIT_FAILURE);
  }
  set_term(screen_);
  // We read the keyboard ourselves; ncurses need not look for typeahead on each update.
  typeahead(-1);
  raw();
  noecho();
  nonl();
  intrflush(stdscr, FALSE);
  // Keys are decoded here from the raw bytes, not by ncurses.
  keypad(stdscr, FALSE);
  // Our own modes over ncurses' (eight-bit input without meta(): that would also
  // switch xterm's Alt key to setting the eighth bit, and nothing switches it back).
  apply_modes();
  def_prog_mode();
  leaveok(stdscr, FALSE);
  scrollok(stdscr, FALSE);

  const char* no_color = std::getenv("NO_COLOR");
  const bool want_colour = has_colors() && !(no_color != nullptr && no_color[0] != '\0');
  if (want_colour) start_color();
  depth_ = choose_colour_depth(want_colour, want_colour ? COLORS : 0, no_color);
  for (int a = 0; a < 256; ++a) styles_[a] = style_for(static_cast<std::uint8_t>(a), depth_);

  for (int code = 0; code < 256; ++code) {
    const auto c = static_cast<std::uint8_t>(code);
    const auto wide = static_cast<wchar_t>(cp437_to_unicode(c));
    // A glyph the locale cannot show in one column would shift the row.
    if (utf8_ && wcwidth(wide) == 1) {
      glyphs_[code] = {wide, false};
    } else {
      const NarrowGlyph narrow = cp437_fallback(c);
      glyphs_[code] = {static_cast<wchar_t>(narrow.ch), narrow.line_drawing};
    }
  }

  decoder_ = KeyDecoder(key_table_from_terminfo([](const char* name) -> const char* {
                          const char* value = tigetstr(name);
                          return value == reinterpret_cast<const char*>(-1) ? nullptr : value;
                        }),
                        utf8_);

  if (const char* ss = tigetstr("Ss"); ss != nullptr && ss != reinterpret_cast<const char*>(-1)) {
    cursor_shape_ = strip_padding(tiparm(ss, kUnderlineCursor));
    // Shape 0 is the user's own default; Se is often a fixed shape (a steady block).
    cursor_shape_reset_ = strip_padding(tiparm(ss, 0));
    if (cursor_shape_reset_.empty()) cursor_shape_reset_ = capability("Se");
  }

  // CAN first: it ends any escape sequence cut short by the signal.
  plan.bytes = "\x18" + capability("sgr0") + capability("op") + capability("cnorm") +
               cursor_shape_reset_ + capability("rmcup");
  enter_bytes_ = capability("smcup");
  home_ = strip_padding(tiparm(tigetstr("cup"), 0, 0));
  arm_restore(plan);
  // After ncurses' own setup, so these handlers are the ones that run.
  install_exit_handlers();
  resize_fd_ = watch_resize();
  apply_size();
  refresh_screen();  // shows the size notice at once when the terminal is too small
}

Terminal::~Terminal() {
  // The last frame stays where there is no alternate screen to leave (the exit
  // clears it first): the user's prompt then starts at the top left, not below it.
  send(tty_.out, home_);
  // Normal screen, cursor shown in the user's shape, the modes found at start: the
  // same bytes as on every other way out. ncurses' endwin() is left out, as it would
  // move the cursor to the bottom row first.
  restore_terminal();
  disarm_restore();
  remove_exit_handlers();
  unwatch_resize();
  delscreen(screen_);
  give_back_signals();
  if (out_file_ != nullptr) std::fclose(out_file_);
  if (in_file_ != nullptr) std::fclose(in_file_);
  close_tty(tty_);
}

bool Terminal::is_colour() const {
  return depth_ != ColourDepth::kMonochrome;
}

void Terminal::present(const Frame& frame) {
  std::copy(frame.cells.begin(), frame.cells.end(), current_.begin());
  cursor_row_ = std::clamp(frame.cursor_row, 0, kRows - 1);
  cursor_col_ = std::clamp(frame.cursor_col, 0, kCols - 1);
  cursor_visible_ = frame.cursor_visible;
  border_ = frame.border & 0x0F;
  have_frame_ = true;
  check_resize();
  update_placement();
  refresh_screen();
}

std::optional<int> Terminal::next_key(std::optional<std::int64_t> deadline_cs) {
  bool polled = false;
  for (;;) {
    check_resize();
    // While the screen does not fit, keys wait in the decoder, in order.
    if (placement_.fits) {
      if (const auto key = decoder_.pop_key()) return key;
    }
    int timeout_ms = -1;
    if (deadline_cs) {
      const std::int64_t left_cs = *deadline_cs - clock_.now_cs();
      if (left_cs <= 0 && polled) return std::nullopt;
      timeout_ms = static_cast<int>(std::clamp<std::int64_t>(left_cs * 10, 0, INT_MAX));
    }
    if (const auto expiry = decoder_.expiry_ms()) {
      const int settle_ms =
          static_cast<int>(std::clamp<std::int64_t>(*expiry - now_ms(), 0, INT_MAX));
      timeout_ms = timeout_ms < 0 ? settle_ms : std::min(timeout_ms, settle_ms);
    }
    pollfd fds[2] = {{tty_.in, POLLIN, 0}, {resize_fd_, POLLIN, 0}};
    const int ready = ::poll(fds, resize_fd_ >= 0 ? 2 : 1, timeout_ms);
    polled = true;
    if (ready < 0) {
      if (errno == EINTR) continue;
      hang_up();
    }
    if (ready > 0 && fds[1].revents != 0) drain_watch();
    if (fds[0].revents != 0) read_input();
    decoder_.expire(now_ms());
  }
}

void Terminal::idle(std::chrono::nanoseconds duration) {
  const auto end = std::chrono::steady_clock::now() + duration;
  for (;;) {
    const auto left = end - std::chrono::steady_clock::now();
    if (left <= std::chrono::nanoseconds::zero()) return;
    const auto seconds = std::chrono::duration_cast<std::chrono::seconds>(left);
    const timespec wait{static_cast<time_t>(seconds.count()),
                        static_cast<long>((left - seconds).count())};
    pollfd input{tty_.in, POLLIN, 0};
    const int ready = ::ppoll(&input, 1, &wait, nullptr);
    if (ready < 0 && errno != EINTR) {
      clock_.idle(left);
      return;
    }
    if (ready > 0 && input.revents != 0) read_input();
  }
}

void Terminal::read_input() {
  std::uint8_t buffer[kReadChunk];
  for (;;) {
    const ssize_t n = ::read(tty_.in, buffer, sizeof buffer);
    if (n > 0) {
      // Ctrl+C while the screen cannot be shown: the one way out the notice offers.
      if (!placement_.fits && std::memchr(buffer, kCtrlC, static_cast<std::size_t>(n))) interrupt();
      const std::int64_t now = now_ms();
      for (ssize_t i = 0; i < n; ++i) decoder_.feed(buffer[i], now);
      return;
    }
    if (n < 0 && errno == EINTR) continue;
    if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) return;
    hang_up();  // end of file or an error: the terminal has gone
  }
}

void Terminal::hang_up() {
  restore_terminal();
  ::raise(SIGHUP);
  std::_Exit(128 + SIGHUP);
}

void Terminal::interrupt() {
  restore_terminal();
  // Ends by SIGINT, as a Ctrl+C in cooked mode would; 130 where SIGINT is ignored.
  ::raise(SIGINT);
  std::_Exit(128 + SIGINT);
}

void Terminal::apply_modes() {
  if (program_modes_) tcsetattr(tty_.in, TCSADRAIN, &*program_modes_);
}

void Terminal::check_resize() {
  if (take_continued()) {
    resume();
    return;
  }
  if (!take_resize()) return;
  apply_size();
  refresh_screen();
}

void Terminal::resume() {
  // Whoever had the terminal meanwhile (the shell after a stop) set its own modes
  // and screen: take it again as at start and repaint everything.
  rearm_restore();
  apply_modes();
  send(tty_.out, enter_bytes_);
  // The restore showed the cursor; let ncurses know, so that hiding it is sent again.
  curs_set(1);
  shown_cursor_visibility_ = 1;
  if (cursor_visible_) send(tty_.out, cursor_shape_);
  apply_size();
  refresh_screen();
}

void Terminal::apply_size() {
  auto size = window_size(tty_.out);
  if (!size) size = window_size(tty_.in);
  if (size && (size->first != LINES || size->second != COLS)) {
    resize_term(size->first, size->second);
  }
  rows_ = LINES;
  cols_ = COLS;
  invalidate();
  update_placement();
}

void Terminal::invalidate() {
  shown_valid_ = false;
  shown_border_.reset();
  notice_shown_ = false;
  // The terminal may have moved or dropped what it showed: repaint it all.
  clearok(curscr, TRUE);
}

void Terminal::update_placement() {
  const bool cursor_on_last_row = cursor_visible_ && cursor_row_ == kRows - 1;
  const std::span<const std::uint8_t> last_row(&current_[2 * (kRows - 1) * kCols], 2 * kCols);
  const Placement placement =
      place_screen(rows_, cols_, !cursor_on_last_row && shows_nothing(last_row, styles_));
  if (placement == placement_) return;
  placement_ = placement;
  invalidate();
}

void Terminal::refresh_screen() {
  if (!placement_.fits) {
    if (!notice_shown_) draw_notice();
    return;
  }
  if (!have_frame_) return;
  const bool full = !shown_valid_;
  if (full || shown_border_ != border_) draw_margin();
  constexpr std::size_t kRowBytes = 2 * kCols;
  for (int row = 0; row < placement_.rows; ++row) {
    const std::size_t start = static_cast<std::size_t>(row) * kRowBytes;
    // Most rows are unchanged between two waits: compare them whole first.
    if (!full && std::memcmp(&current_[start], &shown_[start], kRowBytes) == 0) continue;
    for (int col = 0; col < kCols; ++col) {
      const std::size_t at = start + static_cast<std::size_t>(2 * col);
      if (full || current_[at] != shown_[at] || current_[at + 1] != shown_[at + 1]) {
        draw_cell(row, col);
      }
    }
  }
  shown_ = current_;
  shown_valid_ = true;
  shown_border_ = border_;
  place_cursor();
  wnoutrefresh(stdscr);
  doupdate();
}

int Terminal::pair_for(int fg, int bg) {
  const int pair = alloc_pair(fg, bg);
  return pair < 0 ? 0 : pair;
}

int Terminal::pair_of_attribute(std::uint8_t attribute) {
  // With room for every pair the screen can need, a pair once allocated is never
  // recycled, so it can be remembered per attribute byte instead of looked up.
  if (COLOR_PAIRS < 256) return pair_for(styles_[attribute].fg, styles_[attribute].bg);
  int& known = pair_of_attribute_[attribute];
  if (known == 0) known = pair_for(styles_[attribute].fg, styles_[attribute].bg) + 1;
  return known - 1;
}

void Terminal::draw_cell(int row, int col) {
  const std::size_t at = static_cast<std::size_t>(2 * (row * kCols + col));
  const CellStyle& style = styles_[current_[at + 1]];
  const Glyph& glyph = glyphs_[style.invisible ? ' ' : current_[at]];
  attr_t attributes = A_NORMAL;
  if (style.bold) attributes |= A_BOLD;
  if (style.blink) attributes |= A_BLINK;
  if (style.reverse) attributes |= A_REVERSE;
  if (style.underline) attributes |= A_UNDERLINE;
  if (glyph.line_drawing) attributes |= A_ALTCHARSET;
  // The pair goes through the extension pointer: pairs above 255 do not fit
  // the attribute bits.
  int pair = depth_ == ColourDepth::kMonochrome ? 0 : pair_of_attribute(current_[at + 1]);
  const wchar_t text[2] = {glyph.ch, L'\0'};
  cchar_t cell;
  setcchar(&cell, text, attributes, 0, &pair);
  // Written without moving the cursor, so the bottom-right cell is like any other.
  mvwadd_wchnstr(stdscr, placement_.top + row, placement_.left + col, &cell, 1);
}

void Terminal::draw_margin() {
  if (rows_ == placement_.rows && cols_ == kCols) return;
  const int colour = margin_colour(border_, depth_);
  int pair = colour < 0 ? 0 : pair_for(colour, colour);
  const wchar_t blank[2] = {L' ', L'\0'};
  cchar_t cell;
  setcchar(&cell, blank, A_NORMAL, 0, &pair);
  const std::vector<cchar_t> line(static_cast<std::size_t>(cols_), cell);
  for (int y = 0; y < rows_; ++y) {
    if (y < placement_.top || y >= placement_.top + placement_.rows) {
      mvwadd_wchnstr(stdscr, y, 0, line.data(), cols_);
    } else {
      mvwadd_wchnstr(stdscr, y, 0, line.data(), placement_.left);
      const int right = placement_.left + kCols;
      mvwadd_wchnstr(stdscr, y, right, line.data(), cols_ - right);
    }
  }
}

void Terminal::draw_notice() {
  werase(stdscr);
  const std::vector<std::string> lines = size_notice(rows_, cols_);
  for (std::size_t i = 0; i < lines.size(); ++i) {
    mvwaddnstr(stdscr, static_cast<int>(i), 0, lines[i].c_str(), static_cast<int>(lines[i].size()));
  }
  curs_set(0);
  shown_cursor_visibility_ = 0;
  wnoutrefresh(stdscr);
  doupdate();
  notice_shown_ = true;
}

void Terminal::place_cursor() {
  const int visibility = cursor_visible_ ? 1 : 0;
  if (visibility != shown_cursor_visibility_) {
    curs_set(visibility);
    shown_cursor_visibility_ = visibility;
    // Showing the cursor may reset its shape (cnorm): set it again. curs_set
    // has sent its bytes already and the rest waits for doupdate, so this is in order.
    if (visibility == 1) send(tty_.out, cursor_shape_);
  }
  wmove(stdscr, placement_.top + std::min(cursor_row_, placement_.rows - 1),
        placement_.left + cursor_col_);
}

}  // namespace ira::platform::terminal
