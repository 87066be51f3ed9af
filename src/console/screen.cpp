// The text screen: colour strings, clearing, frames, saved regions, the cursor.
#include "console/screen.h"

#include <algorithm>

namespace ira::console {

namespace {

constexpr int kLastRow = CellBuffer::kLastRow;
constexpr int kLastCol = CellBuffer::kLastCol;

constexpr std::string_view kSingleFrame = "\xDA\xC4\xBF\xB3\xD9\xC4\xC0\xB3";
constexpr std::string_view kDoubleFrame = "\xC9\xCD\xBB\xBA\xBC\xCD\xC8\xBA";
}  // namespace

Screen::Screen(platform::Display& display)
    : display_(display), colour_display_(display.is_colour()), slots_(initial_slots()) {
  use_standard();
}

void Screen::use_standard() {
  attribute_ = standard_attribute();
}

std::uint8_t Screen::standard_attribute() const {
  return pair_attribute(slots_.standard, !colour_display_);
}

std::uint8_t Screen::enhanced_attribute() const {
  return pair_attribute(slots_.enhanced, !colour_display_);
}

std::uint8_t Screen::unselected_attribute() const {
  return pair_attribute(slots_.unselected, !colour_display_);
}

void Screen::set_colour(std::string_view colour_string) {
  apply_colour_string(slots_, colour_string);
  use_standard();
}

std::string Screen::SETCOLOR() const {
  return canonical_text(slots_);
}

std::string Screen::SETCOLOR(const Value& colour) {
  std::string previous = canonical_text(slots_);
  if (const auto* text = std::get_if<std::string>(&colour)) set_colour(*text);
  return previous;
}

void Screen::clear() {
  for (int r = 0; r < CellBuffer::kRows; ++r)
    for (int c = 0; c < CellBuffer::kCols; ++c) cells_.put(r, c, ' ', attribute_);
  row_ = 0;
  col_ = 0;
}

void Screen::draw_frame(int top, int left, int bottom, int right, FrameStyle style) {
  const std::string_view f = style == FrameStyle::kDouble ? kDoubleFrame : kSingleFrame;
  if (top > kLastRow || top < 0) top = 0;
  if (left > kLastCol || left < 0) left = 0;
  if (bottom > kLastRow) bottom = kLastRow;
  if (right > kLastCol) right = kLastCol;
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

std::string Screen::SAVESCREEN(const Value& top_v, const Value& left_v, const Value& bottom_v,
                               const Value& right_v) {
  // Each corner is taken whole and then kept on the screen.
  const int top = std::clamp(whole_part_or(top_v, 0), 0, kLastRow);
  const int left = std::clamp(whole_part_or(left_v, 0), 0, kLastCol);
  const int bottom = std::clamp(whole_part_or(bottom_v, kLastRow), top, kLastRow);
  const int right = std::clamp(whole_part_or(right_v, kLastCol), left, kLastCol);
  std::string region;
  region.reserve(std::size_t{2} * static_cast<std::size_t>(right - left + 1) *
                 static_cast<std::size_t>(bottom - top + 1));
  for (int r = top; r <= bottom; ++r) {
    for (int c = left; c <= right; ++c) {
      region.push_back(static_cast<char>(cells_.ch(r, c)));
      region.push_back(static_cast<char>(cells_.attr(r, c)));
    }
  }
  return region;
}

void Screen::put_text(std::string_view text) {
  for (const char ch : text) {
    cells_.put(row_, col_, static_cast<std::uint8_t>(ch), attribute_);
    if (++col_ > kLastCol) {
      col_ = 0;
      if (++row_ > kLastRow) row_ = 0;
    }
  }
}

void Screen::present() {
  platform::Snapshot shown{cells_.bytes(),
                           row_,
                           col_,
                           cursor_visible_,
                           colour_display_ ? border_colour(slots_.border) : std::uint8_t{0},
                           cells_.take_changed_rows()};
  display_.present(shown);
}

}  // namespace ira::console
