#include "platform/terminal/terminal.h"

#include <langinfo.h>
#include <poll.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <bit>
#include <cerrno>
#include <chrono>
#include <climits>
#include <clocale>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <span>
#include <string_view>
#include <vector>

#include "platform/terminal/resize_watch.h"
#include "platform/terminal/restore.h"
#include "platform/terminal/signal_owner.h"
#include "platform/terminal/terminfo_keys.h"

namespace ira::platform::terminal {
namespace {

constexpr int kUnderlineCursor = 3;  // DECSCUSR: blinking underline, as the PC's cursor
constexpr std::size_t kReadChunk = 256;
constexpr char kCtrlC = 0x03;
// Every mouse reporting mode (X10 clicks, buttons, motion, the UTF-8, SGR and
// urxvt forms) and focus reports off: an earlier program may have left them on,
// and the calculator reads no mouse. One reset names them all, as private mode
// resets may.
constexpr std::string_view kReportsOff = "\x1b[?1000;1002;1003;1005;1006;1015;1004l";

// Erases the whole screen and puts the cursor at the top left: clear, or home
// and ed, or at least home.
std::string clear_screen(const TerminalCaps& caps) {
  if (!caps.clear.empty()) return caps.clear;
  const std::string home = caps.home.empty() ? format_capability(caps.cup, 0, 0) : caps.home;
  return home + caps.ed;
}

std::int64_t now_ms() {
  return std::chrono::duration_cast<std::chrono::milliseconds>(
             std::chrono::steady_clock::now().time_since_epoch())
      .count();
}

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
  in_fd_ = tty_.in;
  out_fd_ = tty_.out;
  int load_error = 0;
  terminfo_ = Terminfo::load(nullptr, out_fd_, &load_error);
  if (const auto why = refusal(term_facts(terminfo_.get(), load_error))) {
    std::fprintf(stderr, "%s\n", why->c_str());
    terminfo_.reset();
    close_tty(tty_);
    std::exit(EXIT_FAILURE);
  }

  RestorePlan plan;
  plan.out_fd = out_fd_;
  plan.tty_fd = in_fd_;
  if (termios modes{}; tcgetattr(in_fd_, &modes) == 0) {
    plan.modes = modes;
    program_modes_ = program_modes(modes);
  }
  caps_ = load_caps(*terminfo_, utf8_, std::getenv("NCURSES_NO_UTF8_ACS"));

  const char* no_color = std::getenv("NO_COLOR");
  const bool has_colours = caps_.colours > 0 && !caps_.setaf.empty() && !caps_.setab.empty();
  const bool want_colour = has_colours && !(no_color != nullptr && no_color[0] != '\0');
  depth_ = choose_colour_depth(want_colour, want_colour ? caps_.colours : 0, no_color);
  table_ = std::make_unique<CellTable>(caps_, depth_, utf8_);
  for (int a = 0; a < 256; ++a) styles_[a] = style_for(static_cast<std::uint8_t>(a), depth_);

  decoder_ =
      KeyDecoder(key_table_from_terminfo([this](const char* name) { return terminfo_->raw(name); }),
                 utf8_, escape_timeout_ms(std::getenv("ESCDELAY")));

  if (const std::string ss = terminfo_->text("Ss"); !ss.empty()) {
    cursor_shape_ = format_capability(ss, kUnderlineCursor);
    // Shape 0 is the user's own default; Se is often a fixed shape (a steady block).
    cursor_shape_reset_ = format_capability(ss, 0);
    if (cursor_shape_reset_.empty()) cursor_shape_reset_ = terminfo_->text("Se");
  }
  // Showing the cursor (cnorm) may reset its shape: the renderer sets it again.
  caps_.cursor_shape = cursor_shape_;

  // CAN first: it ends any escape sequence cut short by the signal. The screen
  // is cleared in the terminal's own colours, the cursor at the top left, before
  // the alternate screen is left: a terminal that ignores the alternate screen
  // (or an entry without one) is then left clear, the shell's prompt at the top.
  plan.bytes = "\x18" + caps_.sgr0 + caps_.op + clear_screen(caps_) + caps_.cnorm +
               cursor_shape_reset_ + std::string(kReportsOff) + terminfo_->text("rmcup");
  // From here until the terminal is given back, what is written to standard
  // error waits in a file of ours.
  held_stderr_ = hold_stderr(out_fd_);
  plan.held_stderr = held_stderr_;
  arm_restore(plan);
  install_exit_handlers();
  resize_fd_ = watch_resize();
  apply_modes();
  apply_size();
  renderer_ = std::make_unique<Renderer>(caps_, rows_, cols_);
  // The alternate screen, the line-drawing set as the second character set
  // (unless lines are drawn as Unicode), scrolling over the whole screen, cursor
  // keys in their normal mode (the decoder knows both forms).
  start_bytes_ = terminfo_->text("smcup") + (caps_.unicode_lines ? "" : terminfo_->text("enacs")) +
                 format_capability(terminfo_->text("csr"), 0, rows_ - 1) + terminfo_->text("rmkx") +
                 std::string(kReportsOff);
  take_screen();
  refresh_screen();  // shows the size notice at once when the terminal is too small
}

Terminal::~Terminal() {
  // Attributes off, the screen cleared, cursor shown in the user's shape, normal
  // screen, the modes found at start: the same as on every other way out.
  restore_terminal();
  disarm_restore();
  close_stderr_hold(held_stderr_);
  remove_exit_handlers();
  unwatch_resize();
  give_back_signals();
  close_tty(tty_);
}

void Terminal::take_screen() {
  write_out(start_bytes_);
}

void Terminal::apply_modes() {
  if (program_modes_) tcsetattr(in_fd_, TCSADRAIN, &*program_modes_);
}

void Terminal::write_out(const std::string& bytes) {
  const char* data = bytes.data();
  std::size_t left = bytes.size();
  while (left > 0) {
    const ssize_t n = ::write(out_fd_, data, left);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return;
    data += n;
    left -= static_cast<std::size_t>(n);
  }
}

bool Terminal::is_colour() const {
  return depth_ != ColourDepth::kMonochrome;
}

void Terminal::present(const Frame& frame) {
  // Only the rows the console wrote can differ; of those, the cells that do are
  // kept for the renderer, compared four at a time. Before a whole repaint there
  // is nothing to keep.
  constexpr std::size_t kRowBytes = 2 * static_cast<std::size_t>(kCols);
  const bool keep = have_frame_ && shown_valid_;
  const std::uint32_t rows = have_frame_ ? frame.changed_rows : kAllRows;
  for (std::uint32_t left = rows & kAllRows; left != 0; left &= left - 1) {
    const int row = std::countr_zero(left);
    const std::size_t start = static_cast<std::size_t>(row) * kRowBytes;
    if (std::memcmp(&frame.cells[start], &current_[start], kRowBytes) == 0) continue;
    for (std::size_t at = start; at < start + kRowBytes; at += 8) {
      std::uint64_t now, before;
      std::memcpy(&now, &frame.cells[at], 8);
      std::memcpy(&before, &current_[at], 8);
      if (now == before) continue;
      for (std::size_t cell = at; keep && cell < at + 8; cell += 2) {
        if (frame.cells[cell] != current_[cell] || frame.cells[cell + 1] != current_[cell + 1]) {
          pending_.push_back(static_cast<std::uint16_t>(cell / 2));
        }
      }
      std::memcpy(&current_[at], &now, 8);
    }
    if (row == kRows - 1) {
      last_row_empty_ =
          shows_nothing(std::span<const std::uint8_t>(&current_[start], kRowBytes), styles_);
    }
  }
  cursor_row_ = std::clamp(frame.cursor_row, 0, kRows - 1);
  cursor_col_ = std::clamp(frame.cursor_col, 0, kCols - 1);
  cursor_visible_ = frame.cursor_visible;
  border_ = frame.border & 0x0F;
  have_frame_ = true;
  check_resize();
  update_placement();
  refresh_screen();
}

namespace {

// How long a wait for input may last, in milliseconds (-1: as long as it takes):
// until the deadline, `left_cs` from now, when there is one, and no longer than
// until the decoder's unfinished sequence settles at `expiry_ms`, if it has one.
int wait_ms(std::optional<std::int64_t> left_cs, std::optional<std::int64_t> expiry_ms) {
  const auto bounded = [](std::int64_t ms) {
    return static_cast<int>(std::clamp<std::int64_t>(ms, 0, INT_MAX));
  };
  if (!expiry_ms) return left_cs ? bounded(*left_cs * 10) : -1;
  const int settle_ms = bounded(*expiry_ms - now_ms());
  return left_cs ? std::min(bounded(*left_cs * 10), settle_ms) : settle_ms;
}

}  // namespace

std::optional<int> Terminal::next_key(std::optional<std::int64_t> deadline_cs) {
  bool polled = false;
  for (;;) {
    check_resize();
    // While the screen does not fit, keys wait in the decoder, in order.
    if (const auto key = placement_.fits ? decoder_.pop_key() : std::nullopt) return key;
    std::optional<std::int64_t> left_cs;
    if (deadline_cs) left_cs = *deadline_cs - clock_.now_cs();
    // Right after a read that emptied the input, a look that may not wait would
    // find nothing worth its system call; what comes meanwhile is read at the
    // next wait.
    if (left_cs && *left_cs <= 0 && (polled || (drained_ && !decoder_.expiry_ms()))) {
      drained_ = false;
      return std::nullopt;
    }
    pollfd fds[2] = {{in_fd_, POLLIN, 0}, {resize_fd_, POLLIN, 0}};
    const int ready = ::poll(fds, resize_fd_ >= 0 ? 2 : 1, wait_ms(left_cs, decoder_.expiry_ms()));
    polled = true;
    if (ready < 0 && errno == EINTR) continue;
    if (ready < 0) hang_up();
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
    pollfd input{in_fd_, POLLIN, 0};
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
    const ssize_t n = ::read(in_fd_, buffer, sizeof buffer);
    if (n > 0) {
      // Ctrl+C while the screen cannot be shown: the one way out the notice offers.
      if (!placement_.fits && std::memchr(buffer, kCtrlC, static_cast<std::size_t>(n))) interrupt();
      const std::int64_t now = now_ms();
      for (ssize_t i = 0; i < n; ++i) decoder_.feed(buffer[i], now);
      drained_ = n < static_cast<ssize_t>(sizeof buffer);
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
  take_screen();
  apply_size();
  refresh_screen();
}

void Terminal::apply_size() {
  auto size = window_size(out_fd_);
  if (!size) size = window_size(in_fd_);
  if (size) {
    rows_ = size->first;
    cols_ = size->second;
  } else if (rows_ <= 0 || cols_ <= 0) {
    rows_ = terminfo_->number("lines") > 0 ? terminfo_->number("lines") : kRows;
    cols_ = terminfo_->number("cols") > 0 ? terminfo_->number("cols") : kCols;
  }
  if (renderer_ && (renderer_->rows() != rows_ || renderer_->cols() != cols_)) {
    renderer_->resize(rows_, cols_);
  }
  invalidate();
  update_placement();
}

void Terminal::invalidate() {
  shown_valid_ = false;
  shown_border_.reset();
  notice_shown_ = false;
  // The terminal may have moved or dropped what it showed: repaint it all.
  if (renderer_) renderer_->invalidate();
}

void Terminal::update_placement() {
  const bool cursor_on_last_row = cursor_visible_ && cursor_row_ == kRows - 1;
  const Placement placement = place_screen(rows_, cols_, !cursor_on_last_row && last_row_empty_);
  if (placement == placement_) return;
  placement_ = placement;
  invalidate();
}

void Terminal::refresh_screen() {
  // Cells left over from frames not drawn (a screen too small, no frame yet) are
  // drawn by the whole repaint that follows them.
  if (!placement_.fits || !have_frame_ || !shown_valid_) pending_.clear();
  if (!placement_.fits) {
    if (!notice_shown_) {
      compose_notice();
      flush();
      notice_shown_ = true;
    }
    return;
  }
  if (!have_frame_) return;
  const bool full = !shown_valid_;
  if (full || shown_border_ != border_) compose_margin();
  auto put = [this](int index) {
    const int row = index / kCols;
    if (row >= placement_.rows) return;  // a last row that does not fit shows nothing
    const auto at = 2 * static_cast<std::size_t>(index);
    renderer_->put(placement_.top + row, placement_.left + index % kCols,
                   table_->cell(current_[at], current_[at + 1]));
  };
  if (full) {
    for (int index = 0; index < kRows * kCols; ++index) put(index);
  }
  for (const std::uint16_t index : pending_) put(index);
  pending_.clear();
  shown_valid_ = true;
  shown_border_ = border_;
  renderer_->set_cursor(placement_.top + std::min(cursor_row_, placement_.rows - 1),
                        placement_.left + cursor_col_, cursor_visible_);
  flush();
}

void Terminal::compose_margin() {
  if (rows_ == placement_.rows && cols_ == kCols) return;
  const int colour = margin_colour(border_, depth_);
  Cell blank;
  blank.pen = Pen{static_cast<std::int16_t>(colour), static_cast<std::int16_t>(colour), 0};
  for (int y = 0; y < rows_; ++y) {
    const bool beside = y >= placement_.top && y < placement_.top + placement_.rows;
    for (int x = 0; x < cols_; ++x) {
      if (beside && x >= placement_.left && x < placement_.left + kCols) continue;
      renderer_->put(y, x, blank);
    }
  }
}

void Terminal::compose_notice() {
  const Cell blank;
  for (int y = 0; y < rows_; ++y) {
    for (int x = 0; x < cols_; ++x) renderer_->put(y, x, blank);
  }
  const std::vector<std::string> lines = size_notice(rows_, cols_);
  for (std::size_t y = 0; y < lines.size(); ++y) {
    for (std::size_t x = 0; x < lines[y].size(); ++x) {
      renderer_->put(static_cast<int>(y), static_cast<int>(x),
                     text_cell(static_cast<unsigned char>(lines[y][x]), Pen{}));
    }
  }
  renderer_->set_cursor(0, 0, false);
}

void Terminal::flush() {
  // One write per update.
  write_out(renderer_->render());
}

}  // namespace ira::platform::terminal
