#include "console/console.h"

#include <algorithm>
#include <cmath>

#include "console/format.h"

namespace ira::console {

namespace {

constexpr std::string_view kSingleFrame = "\xDA\xC4\xBF\xB3\xD9\xC4\xC0\xB3";
constexpr std::string_view kDoubleFrame = "\xC9\xCD\xBB\xBA\xBC\xCD\xC8\xBA";

// The screen is shown during an animation once this much pause time has built up,
// so that a long run of short pauses costs a few frames, not one per cell.
constexpr std::chrono::nanoseconds kFrameInterval = std::chrono::milliseconds(5);

// The whole part of a numeric argument, or `fallback` when it is not a number.
int whole_or(const Value& v, int fallback) {
  if (!is_number(v)) return fallback;
  const double d = std::get<Number>(v).value;
  if (!(d > -1e9 && d < 1e9)) return d > 0 ? 1'000'000'000 : -1'000'000'000;
  return static_cast<int>(std::trunc(d));
}

}  // namespace

Console::Console(platform::Platform& platform)
    : platform_(platform), colour_display_(platform.display.is_colour()), slots_(initial_slots()) {
  recompute_attribute();
}

void Console::recompute_attribute() {
  attribute_ = standard_attribute();
}

std::uint8_t Console::standard_attribute() const {
  return pair_attribute(slots_.standard, !colour_display_);
}

void Console::set_colour(std::string_view colour_string) {
  apply_colour_string(slots_, colour_string);
  recompute_attribute();
}

std::string Console::SETCOLOR() const {
  return canonical_text(slots_);
}

std::string Console::SETCOLOR(const Value& colour) {
  std::string previous = canonical_text(slots_);
  if (const auto* text = std::get_if<std::string>(&colour)) set_colour(*text);
  return previous;
}

void Console::clear_screen() {
  poll_keyboard();
  for (int r = 0; r < CellBuffer::kRows; ++r)
    for (int c = 0; c < CellBuffer::kCols; ++c) cells_.put(r, c, ' ', attribute_);
  row_ = 0;
  col_ = 0;
}

void Console::draw_frame(int top, int left, int bottom, int right, FrameStyle style) {
  const std::string_view f = style == FrameStyle::kDouble ? kDoubleFrame : kSingleFrame;
  if (top > 24 || top < 0) top = 0;
  if (left > 79 || left < 0) left = 0;
  if (bottom > 24) bottom = 24;
  if (right > 79) right = 79;
  if (top > bottom || left > right) return;
  auto put = [&](int r, int c, char ch) {
    cells_.put(r, c, static_cast<std::uint8_t>(ch), attribute_);
  };
  if (top == bottom) {
    for (int c = left; c <= right; ++c) put(top, c, f[1]);
  } else if (left == right) {
    for (int r = top; r <= bottom; ++r) put(r, left, f[3]);
  } else {
    put(top, left, f[0]);
    for (int c = left + 1; c < right; ++c) put(top, c, f[1]);
    put(top, right, f[2]);
    for (int r = top + 1; r < bottom; ++r) put(r, right, f[3]);
    put(bottom, right, f[4]);
    for (int c = left + 1; c < right; ++c) put(bottom, c, f[5]);
    put(bottom, left, f[6]);
    for (int r = top + 1; r < bottom; ++r) put(r, left, f[7]);
  }
  if (CellBuffer::on_screen(top + 1, left + 1)) {
    row_ = top + 1;
    col_ = left + 1;
  }
}

std::string Console::SAVESCREEN(const Value& top_v, const Value& left_v, const Value& bottom_v,
                                const Value& right_v) {
  const int top = std::clamp(whole_or(top_v, 0), 0, 24);
  const int left = std::clamp(whole_or(left_v, 0), 0, 79);
  const int bottom = std::clamp(whole_or(bottom_v, 24), top, 24);
  const int right = std::clamp(whole_or(right_v, 79), left, 79);
  std::string region;
  region.reserve(static_cast<std::size_t>(2 * (right - left + 1) * (bottom - top + 1)));
  for (int r = top; r <= bottom; ++r) {
    for (int c = left; c <= right; ++c) {
      region.push_back(static_cast<char>(cells_.ch(r, c)));
      region.push_back(static_cast<char>(cells_.attr(r, c)));
    }
  }
  return region;
}

void Console::position(int row, int col) {
  if (to_printer_) {
    position_printer(row, col);
    return;
  }
  if (row >= 0 && row <= 24 && col >= 0 && col <= 79) {
    row_ = row;
    col_ = col;
  }
}

void Console::put_text(std::string_view text) {
  for (const char ch : text) {
    cells_.put(row_, col_, static_cast<std::uint8_t>(ch), attribute_);
    if (++col_ > 79) {
      col_ = 0;
      if (++row_ > 24) row_ = 0;
    }
  }
}

void Console::write(const Value& value, std::string_view picture) {
  const std::string text = value_with_picture(value, picture);
  if (to_printer_) {
    printer_col_ += static_cast<int>(text.size());
    send_to_printer(text);
  } else {
    put_text(text);
  }
}

void Console::write_at(int row, int col, const Value& value, std::string_view picture) {
  position(row, col);
  write(value, picture);
}

void Console::clear_to_eol() {
  if (to_printer_) return;
  for (int c = col_; c < CellBuffer::kCols; ++c) cells_.put(row_, c, ' ', attribute_);
}

void Console::create_field(FieldVar var, std::string picture, Validity valid) {
  if (to_printer_) return;
  if (col_ + 1 <= 79) ++col_;
  fields_.push_back(Field{var, row_, col_, std::move(picture), std::move(valid)});
  show_field(fields_.back());
}

void Console::show_field(const Field& field) {
  attribute_ = pair_attribute(slots_.unselected, !colour_display_);
  row_ = field.row;
  col_ = field.col;
  put_text(field_text(field));
  recompute_attribute();
}

std::string Console::field_text(const Field& field) {
  return std::visit([&](auto* var) { return value_with_picture(field_value(var), field.picture); },
                    field.var);
}

Value Console::field_value(double* var) {
  return Number{*var, 10, 0};
}
Value Console::field_value(std::string* var) {
  return *var;
}

void Console::discard_fields() {
  fields_.clear();
}

// ---- Keyboard

void Console::enqueue(int key) {
  if (static_cast<int>(typeahead_.size()) < capacity_) typeahead_.push_back(key);
}

void Console::poll_keyboard() {
  while (auto key = platform_.keyboard.next_key(platform_.clock.now_cs())) enqueue(*key);
}

void Console::set_typeahead_capacity(int n) {
  poll_keyboard();
  typeahead_.clear();
  capacity_ = std::max(0, n);
}

int Console::INKEY(double seconds) {
  std::optional<std::int64_t> deadline;
  if (seconds > 0) {
    // The tiny allowance keeps 0.29 s from becoming 28 hundredths through rounding.
    const double cs = std::floor(std::min(seconds, 1e12) * 100.0 + 1e-6);
    if (cs > 0) deadline = platform_.clock.now_cs() + static_cast<std::int64_t>(cs);
  }
  poll_keyboard();
  if (!typeahead_.empty()) {
    last_key_ = typeahead_.front();
    typeahead_.pop_front();
    return last_key_;
  }
  present();
  for (;;) {
    if (auto key = platform_.keyboard.next_key(deadline)) {
      last_key_ = *key;
      return last_key_;
    }
    if (deadline && platform_.clock.now_cs() >= *deadline) return 0;
  }
}

// ---- Waiting

void Console::present() {
  platform::Frame frame{cells_.bytes(), row_, col_, cursor_visible_,
                        colour_display_ ? border_colour(slots_.border) : std::uint8_t{0}};
  platform_.display.present(frame);
}

void Console::pause(int passes, std::chrono::nanoseconds per_pass) {
  if (passes <= 0) return;
  if (pause_observer_) pause_observer_(passes);
  owed_pause_ += passes * per_pass;
  if (owed_pause_ >= kFrameInterval) {
    poll_keyboard();
    present();
    platform_.clock.idle(owed_pause_);
    owed_pause_ = std::chrono::nanoseconds{0};
  }
}

// ---- Prompts

void Console::retry_prompt(std::string_view message) {
  to_printer_ = false;
  const int row = row_, col = col_;
  position(0, 0);
  clear_to_eol();
  write(Value{std::string(message)});
  position(0, 65);
  write(Value{std::string("Retry? (Y/N)")});
  for (;;) {
    const int key = INKEY(0);
    if (key == 'N' || key == 'n') throw ProgramEnd();
    if (key == 'Y' || key == 'y') break;
  }
  position(0, 0);
  clear_to_eol();
  position(row, col);
}

}  // namespace ira::console
