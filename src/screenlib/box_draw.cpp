/*
 * Draws framed boxes with a drop shadow into the cell buffer, either growing from the centre or in
 * one go. Both ways settle the rectangle, paint fill and frame, and shade the shadow last. The
 * growing box is first moved into the screen, so its frame is written unchecked; the other keeps
 * its coordinates and tests each cell. The explosion and the shadow share one clipped rectangle
 * fill, where character code 0 means attribute only.
 */
#include "screenlib/box_draw.h"

#include <algorithm>

#include "screenlib/arguments.h"
#include "screenlib/frame.h"
#include "screenlib/screen_cells.h"

namespace ira::screenlib {

namespace {

using console::CellBuffer;

constexpr int kLastRow = CellBuffer::kRows - 1;
constexpr int kLastCol = CellBuffer::kCols - 1;

// A negative shadow attribute stands for light grey on black.
std::uint8_t shadow_byte(int shadow_attribute) {
  // The test comes before the mask: -1 gives 7 here, while its low byte alone would be 255.
  return low_byte(shadow_attribute < 0 ? 7 : shadow_attribute);
}

// Writes a character, keeping the attribute the cell has.
void put_char(CellBuffer& cells, int row, int col, std::uint8_t ch) {
  cells.put(row, col, ch, cells.attr(row, col));
}

}  // namespace

Rect within_screen(Rect box) {
  // Negative values count as too large, as they would compared unsigned.
  if (box.top < 0 || box.top > kLastRow) box.top = 0;
  if (box.left < 0 || box.left > kLastCol) box.left = 0;
  // Runs after top is corrected, since it compares with the new value: a top past the last row
  // becomes 0, so a bottom of 5 is kept instead of going to the last row.
  if (box.bottom < 0 || box.bottom > kLastRow || box.bottom < box.top) box.bottom = kLastRow;
  if (box.right < 0 || box.right > kLastCol || box.right < box.left) box.right = kLastCol;
  return box;
}

void fill_rectangle(console::Console& console, int top, int left, int bottom, int right,
                    std::uint8_t attribute, std::uint8_t ch) {
  CellBuffer& cells = page0_cells(console);
  // Clipping to the screen first keeps the loops short for any rectangle.
  const int t = std::max(bounded(top), 0), b = std::min(bounded(bottom), kLastRow);
  const int l = std::max(bounded(left), 0), r = std::min(bounded(right), kLastCol);
  for (int row = t; row <= b; ++row) {
    for (int col = l; col <= r; ++col) {
      // Shadows rely on this to keep the text beneath them. It also means that an explosion whose
      // frame string has no ninth character recolours the box but leaves the old characters inside
      // it.
      if (ch == 0) {
        cells.put_attr(row, col, attribute);
      } else {
        cells.put(row, col, ch, attribute);
      }
    }
  }
}

void explosion_pause(console::Console& console, int delay) {
  // Past this point the remainder is never negative: 52 gives 10 + 1 = 11 passes, 50 gives 10 and
  // 1 gives 1.
  if (delay <= 0) return;
  // A counter growing by 5 while below the delay makes ceil(delay / 5) passes
  // (counted here without the overflow of delay + 4).
  console.pause(delay / 5 + (delay % 5 > 0 ? 1 : 0), kExplosionPass);
}

void explode(console::Console& console, int top, int left, int bottom, int right,
             std::uint8_t attribute, int delay, std::uint8_t fill) {
  auto paint = [&](int t, int l, int b, int r) {
    fill_rectangle(console, t, l, b, r, attribute, fill);
  };
  auto outline = [&](int t, int l, int b, int r) {
    paint(t, l, t, r);
    paint(t, l, b, l);
    paint(b, l, b, r);
    paint(t, r, b, r);
  };
  // The halves round down, so with an even number of rows the bottom is one step farther from the
  // middle than the top: rows 5..10 have middle 7, with 2 steps up and 3 down.
  const int mid_row = top + (bottom - top) / 2;
  const int mid_col = left + (right - left) / 2;
  int ct = mid_row, cb = mid_row, cl = mid_col, cr = mid_col;
  const int half_height = mid_row - top;
  const int half_width = mid_col - left;
  // Stretch the centre cell to the box's proportions first, without pausing, so
  // that the rings then reach all four sides together.
  if (half_width > half_height) {
    // For rows 5..10 and columns 20..40 the half sizes are 2 and 10, so 8 steps widen the single
    // cell at column 30 to columns 22..38.
    for (int i = 0; i < half_width - half_height; ++i) {
      cl = std::max(left, cl - 1);
      cr = std::min(right, cr + 1);
      paint(ct, cl, cb, cl);
      paint(ct, cr, cb, cr);
    }
  } else if (half_height > half_width) {
    for (int i = 0; i < half_height - half_width; ++i) {
      ct = std::max(top, ct - 1);
      cb = std::min(bottom, cb + 1);
      paint(ct, cl, ct, cr);
      paint(cb, cl, cb, cr);
    }
  }
  // Each side stops at its own limit while the others go on, so unequal distances still end the
  // loop. In the 5..10 by 20..40 box, three sides arrive after 2 rings and the bottom after 3.
  while (ct != top || cl != left || cb != bottom || cr != right) {
    outline(ct, cl, cb, cr);
    cl = std::max(left, cl - 1);
    cr = std::min(right, cr + 1);
    ct = std::max(top, ct - 1);
    cb = std::min(bottom, cb + 1);
    explosion_pause(console, delay);
  }
  // The loop ends on reaching full size, before that ring is painted. This call paints it, and is
  // the only painting a one-cell box gets.
  outline(top, left, bottom, right);
}

void paint_shadow(console::Console& console, int top, int left, int bottom, int right, int position,
                  std::uint8_t shadow_attribute) {
  const int t = bounded(top), l = bounded(left), b = bounded(bottom), r = bounded(right);
  auto shade = [&](int t0, int l0, int b0, int r0) {
    fill_rectangle(console, t0, l0, b0, r0, shadow_attribute, 0);
  };
  // Each case shades the box moved one cell diagonally, less the part the box itself covers. For
  // rows 5..10, columns 20..40 and the lower right, that is column 41 in rows 6..11 and row 11 in
  // columns 21..41.
  switch (position) {
    case kShadowLowerLeft:
      shade(t + 1, l - 1, b + 1, l - 1);
      shade(b + 1, l, b + 1, r - 1);
      break;
    case kShadowLowerRight:
      shade(t + 1, r + 1, b + 1, r + 1);
      shade(b + 1, l + 1, b + 1, r + 1);
      break;
    case kShadowUpperLeft:
      shade(t - 1, l - 1, t - 1, r - 1);
      shade(t, l - 1, b - 1, l - 1);
      break;
    case kShadowUpperRight:
      shade(t - 1, l + 1, t - 1, r + 1);
      shade(t, r + 1, b - 1, r + 1);
      break;
    default:
      break;
  }
}

void XBXX(console::Console& console, int top, int left, int bottom, int right, int attribute,
          int position, int shadow_attribute, std::string_view frame, int delay) {
  CellBuffer& cells = page0_cells(console);
  // The character writes below have no screen test of their own and depend on this correction.
  const Rect box = within_screen({top, left, bottom, right});
  top = box.top;
  left = box.left;
  bottom = box.bottom;
  right = box.right;
  const FrameChars f(frame);
  explode(console, top, left, bottom, right, low_byte(attribute), std::max(delay, 0), f.fill());

  // Characters only: the attributes stay as the explosion left them.
  put_char(cells, top, left, f.top_left());
  for (int col = left + 1; col < right; ++col) put_char(cells, top, col, f.top());
  put_char(cells, top, right, f.top_right());
  // In a box of one row, top and bottom are the same row, so these later writes are the ones that
  // stay.
  put_char(cells, bottom, left, f.bottom_left());
  for (int col = left + 1; col < right; ++col) put_char(cells, bottom, col, f.bottom());
  put_char(cells, bottom, right, f.bottom_right());
  for (int row = top + 1; row < bottom; ++row) {
    put_char(cells, row, left, f.left());
    put_char(cells, row, right, f.right());
  }
  paint_shadow(console, top, left, bottom, right, position, shadow_byte(shadow_attribute));
}

void XBXX(console::Console& console, const console::Value& top, const console::Value& left,
          const console::Value& bottom, const console::Value& right,
          const console::Value& attribute, const console::Value& position,
          const console::Value& shadow_attribute, const console::Value& frame,
          const console::Value& delay) {
  // The text view may point into `frame`, which outlives this call.
  XBXX(console, whole(top), whole(left), whole(bottom), whole(right), whole(attribute),
       whole(position), whole(shadow_attribute), frame_text(frame), whole(delay));
}

void BXX(console::Console& console, int top, int left, int bottom, int right, int attribute,
         int position, int shadow_attribute, std::string_view frame) {
  CellBuffer& cells = page0_cells(console);
  // Only bounded, not moved into the screen, so that the steps of one cell below start from
  // limited values.
  top = bounded(top);
  left = bounded(left);
  bottom = bounded(bottom);
  right = bounded(right);
  const std::uint8_t attr = low_byte(attribute);
  const FrameChars f(frame);
  auto put = [&](int row, int col, std::uint8_t ch) {
    if (CellBuffer::on_screen(row, col)) cells.put(row, col, ch, attr);
  };
  // The column range of the sides and the fill, clipped so that loops stay short.
  const int first_col = std::max(left + 1, 0), last_col = std::min(right - 1, kLastCol);

  put(top, left, f.top_left());
  for (int col = first_col; col <= last_col; ++col) put(top, col, f.top());
  put(top, right, f.top_right());
  put(bottom, left, f.bottom_left());
  for (int col = first_col; col <= last_col; ++col) put(bottom, col, f.bottom());
  put(bottom, right, f.bottom_right());
  // With top -5 and bottom 10 this gives rows 0..9: the top edge is dropped by the screen test,
  // and the sides start at row 0.
  const int first_row = std::max(top + 1, 0), last_row = std::min(bottom - 1, kLastRow);
  for (int row = first_row; row <= last_row; ++row) {
    put(row, left, f.left());
    put(row, right, f.right());
    for (int col = first_col; col <= last_col; ++col) put(row, col, f.fill());
  }
  // Takes the unclipped edges, so a side beyond the screen has its shadow beyond it too, not on
  // the last visible column or row.
  paint_shadow(console, top, left, bottom, right, position, shadow_byte(shadow_attribute));
}

void BXX(console::Console& console, const console::Value& top, const console::Value& left,
         const console::Value& bottom, const console::Value& right, const console::Value& attribute,
         const console::Value& position, const console::Value& shadow_attribute,
         const console::Value& frame) {
  BXX(console, whole(top), whole(left), whole(bottom), whole(right), whole(attribute),
      whole(position), whole(shadow_attribute), frame_text(frame));
}

}  // namespace ira::screenlib
