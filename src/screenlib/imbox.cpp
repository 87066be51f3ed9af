#include "screenlib/imbox.h"

#include <algorithm>
#include <array>
#include <cstdint>

#include "screenlib/arguments.h"
#include "screenlib/screen_cells.h"

namespace ira::screenlib {

namespace {

using console::CellBuffer;

struct Span {
  std::int64_t first, last;
};

// A saved region going back onto page 0 a row or a column at a time, pausing
// after each cell: region row j, column k belongs at (top + j, left + k). Only the
// on-screen part of a row or a column is visited.
struct PutBack {
  console::Console& console;
  CellBuffer& cells;
  std::string_view region;
  std::int64_t top, left, height, width;
  int row_pause, col_pause;

  void cell(std::int64_t j, std::int64_t k, int passes) const {
    const std::int64_t at = 2 * (j * width + k);
    if (at + 1 >= static_cast<std::int64_t>(region.size())) return;
    const auto i = static_cast<std::size_t>(at);
    cells.put(static_cast<int>(top + j), static_cast<int>(left + k),
              static_cast<std::uint8_t>(region[i]), static_cast<std::uint8_t>(region[i + 1]));
    console.pause(passes, kPutBackPass);
  }

  void row(std::int64_t j) const {
    if (top + j < 0 || top + j >= CellBuffer::kRows) return;
    const std::int64_t k_last = std::min(width - 1, CellBuffer::kCols - 1 - left);
    for (std::int64_t k = std::max<std::int64_t>(0, -left); k <= k_last; ++k) cell(j, k, row_pause);
  }

  void col(std::int64_t k) const {
    if (left + k < 0 || left + k >= CellBuffer::kCols) return;
    const std::int64_t j_last = std::min(height - 1, CellBuffer::kRows - 1 - top);
    for (std::int64_t j = std::max<std::int64_t>(0, -top); j <= j_last; ++j) cell(j, k, col_pause);
  }

  // Cycle c puts back top row c, bottom row height-1-c, left column c and right
  // column width-1-c; false when the rows have met, which ends the put-back: the
  // row counter reaches 0 after the middle row of an odd height.
  bool cycle(std::int64_t c) const {
    row(c);
    if (height - 2 * c - 1 == 0) return false;
    row(height - 1 - c);
    // A column step whose column lies outside the rectangle is skipped.
    if (c < width) {
      col(c);
      col(width - 1 - c);
    }
    return true;
  }
};

// The cycles of a put-back of (t, l)-(b, r) that can write anything, in order and
// each once, as up to four spans (some empty): those that touch a row or a column
// on the screen. For a rectangle on the screen that is every cycle.
std::array<Span, 4> cycles_to_visit(std::int64_t t, std::int64_t l, std::int64_t b, std::int64_t r,
                                    std::int64_t cycles) {
  std::array<Span, 4> spans{{{-t, CellBuffer::kRows - 1 - t},
                             {b - (CellBuffer::kRows - 1), b},
                             {-l, CellBuffer::kCols - 1 - l},
                             {r - (CellBuffer::kCols - 1), r}}};
  std::sort(spans.begin(), spans.end(),
            [](const Span& x, const Span& y) { return x.first < y.first; });
  std::int64_t next = 0;  // cycles below this one are in an earlier span or skipped
  for (Span& span : spans) {
    span.last = std::min(span.last, cycles - 1);
    span.first = std::max(span.first, next);
    next = std::max(next, span.last + 1);
  }
  return spans;
}

// The put-back itself, cycle by cycle.
void implode(console::Console& console, int top, int left, int bottom, int right,
             std::string_view region, int delay) {
  CellBuffer& cells = page0_cells(console);
  const std::int64_t t = bounded(top), l = bounded(left), b = bounded(bottom), r = bounded(right);
  if (b < t || r < l) return;
  const std::int64_t height = b - t + 1, width = r - l + 1;
  const PutBack put_back{console, cells, region, t, l, height, width, delay, delay / 2};
  for (const Span& span : cycles_to_visit(t, l, b, r, (height + 1) / 2)) {
    for (std::int64_t c = span.first; c <= span.last; ++c)
      if (!put_back.cycle(c)) return;
  }
}

}  // namespace

void IMBOX(console::Console& console, int top, int left, int bottom, int right,
           std::string_view region, int delay) {
  implode(console, top, left, bottom, right, region, delay);
  console.presenter().finish_pause();
}

void IMBOX(console::Console& console, const console::Value& top, const console::Value& left,
           const console::Value& bottom, const console::Value& right, const console::Value& region,
           const console::Value& delay) {
  const auto* text = std::get_if<std::string>(&region);
  IMBOX(console, whole(top), whole(left), whole(bottom), whole(right),
        text ? std::string_view(*text) : std::string_view(), whole(delay));
}

}  // namespace ira::screenlib
