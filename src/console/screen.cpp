// The text screen: colour strings, clearing, frames, saved regions, the cursor.
#include "console/screen.h"

#include <algorithm>
#include <optional>

namespace ira::console {

namespace {

constexpr int kLastRow = CellBuffer::kLastRow;
constexpr int kLastCol = CellBuffer::kLastCol;

constexpr std::string_view kSingleFrame = "\xDA\xC4\xBF\xB3\xD9\xC4\xC0\xB3";
constexpr std::string_view kDoubleFrame = "\xC9\xCD\xBB\xBA\xBC\xCD\xC8\xBA";

// The corners of a frame, the rows and columns it takes.
struct FrameBox {
  int top, left, bottom, right;
};

// `box` kept on the screen: a top or left corner off it moves to row or column
// 0, a bottom or right one past the last row or column moves back to it.
// std::nullopt when nothing of it is left.
std::optional<FrameBox> frame_on_screen(FrameBox box) {
  if (box.top > kLastRow || box.top < 0) box.top = 0;
  if (box.left > kLastCol || box.left < 0) box.left = 0;
  box.bottom = std::min(box.bottom, kLastRow);
  box.right = std::min(box.right, kLastCol);
  if (box.top > box.bottom || box.left > box.right) return std::nullopt;
  return box;
}

// Puts the frame's characters, `f` giving them clockwise from the top left corner
// (corner, top side, corner, right side, ...). A box one row high is a line of the
// top side, one column wide a line of the right side.
void put_frame(CellBuffer& cells, const FrameBox& box, std::string_view f, std::uint8_t attr) {
  auto put = [&](int r, int c, char ch) { cells.put(r, c, static_cast<std::uint8_t>(ch), attr); };
  auto put_row = [&](int r, int first, int last, char ch) {
    for (int c = first; c <= last; ++c) put(r, c, ch);
  };
  auto put_col = [&](int c, int first, int last, char ch) {
    for (int r = first; r <= last; ++r) put(r, c, ch);
  };
  const auto [top, left, bottom, right] = box;
  if (top == bottom) {
    put_row(top, left, right, f[1]);
    return;
  }
  if (left == right) {
    put_col(left, top, bottom, f[3]);
    return;
  }
  put(top, left, f[0]);
  put_row(top, left + 1, right - 1, f[1]);
  put(top, right, f[2]);
  put_col(right, top + 1, bottom - 1, f[3]);
  put(bottom, right, f[4]);
  put_row(bottom, left + 1, right - 1, f[5]);
  put(bottom, left, f[6]);
  put_col(left, top + 1, bottom - 1, f[7]);
}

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
  // attribute_ is a computed copy, so new slots show only after this call. It also ends an
  // attribute set by use_attribute.
  use_standard();
}

std::string Screen::SETCOLOR() const {
  return canonical_text(slots_);
}

std::string Screen::SETCOLOR(const Value& colour) {
  // Taken before set_colour overwrites the slots, so a caller can pass the result back later to
  // restore the colours.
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
  const std::optional<FrameBox> box = frame_on_screen({top, left, bottom, right});
  if (!box) return;
  put_frame(cells_, *box, style == FrameStyle::kDouble ? kDoubleFrame : kSingleFrame, attribute_);
  if (CellBuffer::on_screen(box->top + 1, box->left + 1)) {
    row_ = box->top + 1;
    col_ = box->left + 1;
  }
}

std::string Screen::SAVESCREEN(const Value& top_v, const Value& left_v, const Value& bottom_v,
                               const Value& right_v) {
  // Each corner is taken whole and then kept on the screen.
  const int top = std::clamp(whole_part_or(top_v, 0), 0, kLastRow);
  // A value that is not a number takes the fallback, so a call without arguments saves the whole
  // screen. The lower bounds of bottom and right are top and left, so the region holds at least
  // one cell: top 10 with bottom 5 saves row 10.
  const int left = std::clamp(whole_part_or(left_v, 0), 0, kLastCol);
  const int bottom = std::clamp(whole_part_or(bottom_v, kLastRow), top, kLastRow);
  const int right = std::clamp(whole_part_or(right_v, kLastCol), left, kLastCol);
  std::string region;
  region.reserve(std::size_t{2} * static_cast<std::size_t>(right - left + 1) *
                 static_cast<std::size_t>(bottom - top + 1));
  for (int r = top; r <= bottom; ++r) {
    for (int c = left; c <= right; ++c) {
      // Two bytes for each cell, character first and then attribute, row by row. An 80 x 25 screen
      // makes 4000 bytes.
      region.push_back(static_cast<char>(cells_.ch(r, c)));
      region.push_back(static_cast<char>(cells_.attr(r, c)));
    }
  }
  return region;
}

void Screen::put_text(std::string_view text) {
  // Every byte fills a cell, so a line feed is stored as a character and does not move the cursor
  // down. Nothing scrolls: after the last cell, writing goes on over row 0.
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
