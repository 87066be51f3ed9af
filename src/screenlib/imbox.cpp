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

// The put-back itself, cycle by cycle.
void implode(console::Console& console, int top, int left, int bottom, int right,
             std::string_view region, int delay) {
  CellBuffer& cells = page0_cells(console);
  const std::int64_t t = bounded(top), l = bounded(left), b = bounded(bottom), r = bounded(right);
  if (b < t || r < l) return;
  const std::int64_t height = b - t + 1, width = r - l + 1;
  const int row_pause = delay, col_pause = delay / 2;

  // Region row j, column k belongs at (t + j, l + k).
  auto put_back = [&](std::int64_t j, std::int64_t k, int passes) {
    const std::int64_t at = 2 * (j * width + k);
    if (at + 1 >= static_cast<std::int64_t>(region.size())) return;
    const auto i = static_cast<std::size_t>(at);
    cells.put(static_cast<int>(t + j), static_cast<int>(l + k),
              static_cast<std::uint8_t>(region[i]), static_cast<std::uint8_t>(region[i + 1]));
    console.pause(passes, kPutBackPass);
  };
  // Only the on-screen part of a row or a column is visited.
  auto put_back_row = [&](std::int64_t j) {
    if (t + j < 0 || t + j >= CellBuffer::kRows) return;
    const std::int64_t k_last = std::min(width - 1, CellBuffer::kCols - 1 - l);
    for (std::int64_t k = std::max<std::int64_t>(0, -l); k <= k_last; ++k)
      put_back(j, k, row_pause);
  };
  auto put_back_col = [&](std::int64_t k) {
    if (l + k < 0 || l + k >= CellBuffer::kCols) return;
    const std::int64_t j_last = std::min(height - 1, CellBuffer::kRows - 1 - t);
    for (std::int64_t j = std::max<std::int64_t>(0, -t); j <= j_last; ++j)
      put_back(j, k, col_pause);
  };

  // Cycle c puts back top row c, bottom row height-1-c, left column c and right
  // column width-1-c. Only cycles that touch a row or a column on the screen can
  // write anything, so those are the ones visited, in order; for a rectangle on the
  // screen that is every cycle.
  const std::int64_t cycles = (height + 1) / 2;
  std::array<Span, 4> spans{{{-t, CellBuffer::kRows - 1 - t},
                             {b - (CellBuffer::kRows - 1), b},
                             {-l, CellBuffer::kCols - 1 - l},
                             {r - (CellBuffer::kCols - 1), r}}};
  std::sort(spans.begin(), spans.end(),
            [](const Span& x, const Span& y) { return x.first < y.first; });
  std::int64_t next = 0;  // cycles below this one have been done or skipped
  for (const Span& span : spans) {
    const std::int64_t last = std::min(span.last, cycles - 1);
    for (std::int64_t c = std::max(span.first, next); c <= last; ++c) {
      put_back_row(c);
      // The row counter reaches 0 after the middle row of an odd height.
      if (height - 2 * c - 1 == 0) return;
      put_back_row(height - 1 - c);
      // A column step whose column lies outside the rectangle is skipped.
      if (c < width) {
        put_back_col(c);
        put_back_col(width - 1 - c);
      }
    }
    next = std::max(next, last + 1);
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
