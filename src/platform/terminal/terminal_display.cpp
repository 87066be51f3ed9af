/*
 * Turns snapshots of the screen into renderer cells and writes each update out. take() copies the
 * rows that differ and queues their changed cells; show() settles the placement, and refresh()
 * then draws the queue, or the whole screen while shown_valid_ is false. A new size or a different
 * placement clears that flag, and a completed draw sets it. While the screen does not fit,
 * snapshots are still taken, so the repaint that follows has the latest contents.
 */
#include "platform/terminal/terminal_display.h"

#include <algorithm>
#include <bit>
#include <cstring>
#include <span>

#include "platform/terminal/fd_output.h"

namespace ira::platform::terminal {

TerminalDisplay::TerminalDisplay(int out_fd, const TerminalCaps& caps, ColourDepth depth, bool utf8,
                                 int rows, int cols)
    : out_fd_(out_fd),
      caps_(caps),
      depth_(depth),
      table_(caps_, depth, utf8),
      rows_(rows),
      cols_(cols) {
  for (int a = 0; a < 256; ++a) styles_[a] = style_for(static_cast<std::uint8_t>(a), depth_);
  // renderer_ is still null here and in update_placement(), which may invalidate again;
  // invalidate() checks for that.
  invalidate();
  update_placement();
  renderer_ = std::make_unique<Renderer>(caps_, rows_, cols_);
}

void TerminalDisplay::resize(int rows, int cols) {
  rows_ = rows;
  cols_ = cols;
  // After a stop the size is often the same: the renderer then keeps its dimensions, and
  // invalidating alone brings the repaint.
  if (renderer_->rows() != rows_ || renderer_->cols() != cols_) renderer_->resize(rows_, cols_);
  invalidate();
  update_placement();
}

void TerminalDisplay::take(const Snapshot& snapshot) {
  // Only the rows the console wrote can differ; of those, the cells that do are
  // kept for the renderer, compared four at a time. Before a whole repaint there
  // is nothing to keep.
  constexpr std::size_t kRowBytes = 2 * static_cast<std::size_t>(kCols);
  const bool keep_cells = have_snapshot_ && shown_valid_;
  // changed_rows is relative to an earlier snapshot, so the first one taken here has all its rows
  // compared.
  const std::uint32_t rows = have_snapshot_ ? snapshot.changed_rows : kAllRows;
  // Each turn clears the lowest set bit: with bits 1 and 4 set, row 1 is handled, then row 4.
  for (std::uint32_t left = rows & kAllRows; left != 0; left &= left - 1) {
    const int row = std::countr_zero(left);
    const std::size_t start = static_cast<std::size_t>(row) * kRowBytes;
    if (std::memcmp(&snapshot.cells[start], &current_[start], kRowBytes) == 0) continue;
    // Eight bytes are four cells of two bytes each. A row of 160 bytes divides evenly, so the last
    // step ends exactly at the row's end.
    for (std::size_t at = start; at < start + kRowBytes; at += 8) {
      std::uint64_t now, before;
      std::memcpy(&now, &snapshot.cells[at], 8);
      std::memcpy(&before, &current_[at], 8);
      if (now == before) continue;
      for (std::size_t cell = at; keep_cells && cell < at + 8; cell += 2) {
        if (snapshot.cells[cell] != current_[cell] ||
            snapshot.cells[cell + 1] != current_[cell + 1]) {
          // Byte offset 322 is cell 161, the second cell of row 2.
          pending_.push_back(static_cast<std::uint16_t>(cell / 2));
        }
      }
      // Copied after the loop above, which still needs the old cells to tell which of the four
      // changed.
      std::memcpy(&current_[at], &now, 8);
    }
    // Reached when the last row differs; otherwise the earlier answer still holds.
    if (row == kRows - 1) {
      last_row_empty_ =
          shows_nothing(std::span<const std::uint8_t>(&current_[start], kRowBytes), styles_);
    }
  }
  cursor_row_ = std::clamp(snapshot.cursor_row, 0, kRows - 1);
  cursor_col_ = std::clamp(snapshot.cursor_col, 0, kCols - 1);
  cursor_visible_ = snapshot.cursor_visible;
  border_ = snapshot.border & 0x0F;
  have_snapshot_ = true;
}

void TerminalDisplay::show() {
  // Must come before refresh(): the snapshot just taken may have filled the last row or moved the
  // cursor there, which changes how many rows are needed.
  update_placement();
  refresh();
}

void TerminalDisplay::invalidate() {
  shown_valid_ = false;
  shown_border_.reset();
  notice_shown_ = false;
  // The terminal may have moved or dropped what it showed: repaint it all.
  if (renderer_) renderer_->invalidate();
}

void TerminalDisplay::update_placement() {
  // A visible cursor on the last row needs that row shown, even when the row is blank.
  const bool cursor_on_last_row = cursor_visible_ && cursor_row_ == kRows - 1;
  const Placement placement = place_screen(rows_, cols_, !cursor_on_last_row && last_row_empty_);
  // An unchanged placement leaves shown_valid_ as it is, so an ordinary update draws just the
  // queued cells.
  if (placement == placement_) return;
  placement_ = placement;
  invalidate();
}

void TerminalDisplay::refresh() {
  // Cells left over from snapshots not drawn (a screen too small, none yet) are
  // drawn by the whole repaint that follows them.
  if (!placement_.fits || !have_snapshot_ || !shown_valid_) pending_.clear();
  if (!placement_.fits) {
    // Drawn once; later calls write nothing until invalidate() clears the flag.
    if (!notice_shown_) {
      compose_notice();
      flush();
      notice_shown_ = true;
    }
    return;
  }
  if (!have_snapshot_) return;
  const bool full = !shown_valid_;
  // After invalidate() shown_border_ is empty, which compares unequal to any border.
  if (full || shown_border_ != border_) compose_margin();
  auto put = [this](int index) {
    // Index 1930 is row 24, column 10; with 24 rows placed it is skipped.
    const int row = index / kCols;
    if (row >= placement_.rows) return;  // a last row that does not fit shows nothing
    const auto at = 2 * static_cast<std::size_t>(index);
    renderer_->put(placement_.top + row, placement_.left + index % kCols,
                   table_.cell(current_[at], current_[at + 1]));
  };
  if (full) {
    for (int index = 0; index < kRows * kCols; ++index) put(index);
  }
  // A cell queued by two snapshots is put twice, both times with its latest contents, since put
  // reads current_.
  for (const std::uint16_t index : pending_) put(index);
  pending_.clear();
  shown_valid_ = true;
  shown_border_ = border_;
  // With 24 rows placed, a hidden cursor on row 24 is held at row 23, inside the placed screen.
  renderer_->set_cursor(placement_.top + std::min(cursor_row_, placement_.rows - 1),
                        placement_.left + cursor_col_, cursor_visible_);
  flush();
}

void TerminalDisplay::compose_margin() {
  if (rows_ == placement_.rows && cols_ == kCols) return;
  const int colour = margin_colour(border_, depth_);
  Cell blank;
  blank.pen = Pen{static_cast<std::int16_t>(colour), static_cast<std::int16_t>(colour), 0};
  for (int y = 0; y < rows_; ++y) {
    const bool beside = y >= placement_.top && y < placement_.top + placement_.rows;
    for (int x = 0; x < cols_; ++x) {
      // The screen's own cells are left out: when the border alone changed, refresh() puts back
      // just the queued cells, and the others would stay blank.
      if (beside && x >= placement_.left && x < placement_.left + kCols) continue;
      renderer_->put(y, x, blank);
    }
  }
}

void TerminalDisplay::compose_notice() {
  const Cell blank;
  // Blanks the whole terminal first, so that nothing of an earlier screen remains around the
  // notice.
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

void TerminalDisplay::flush() {
  // One write per update.
  write_all(out_fd_, renderer_->render());
}

}  // namespace ira::platform::terminal
