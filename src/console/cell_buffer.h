#pragma once

#include <array>
#include <cassert>
#include <cstdint>
#include <utility>
#include <vector>

#include "platform/api.h"
#include "platform/platform.h"

// The 25 x 80 screen as 4000 bytes: character byte then attribute byte per cell,
// cell (row, column) at byte 160 * row + 2 * column. The console and the box
// drawers write it directly; it is what the display shows.
IRA60_API_BEGIN
namespace ira::console {

class CellBuffer {
 public:
  static constexpr int kRows = platform::kRows;
  static constexpr int kCols = platform::kCols;
  // The bottom row and the rightmost column.
  static constexpr int kLastRow = kRows - 1;
  static constexpr int kLastCol = kCols - 1;

  // One recorded write, for tests that check the order in which cells are painted.
  struct Write {
    int row, col;
    int ch;  // -1 when only the attribute was written
    std::uint8_t attr;
    friend bool operator==(const Write&, const Write&) = default;
  };

  // Starts as blanks in light grey on black, what an untouched text screen shows.
  CellBuffer() {
    for (std::size_t i = 0; i < bytes_.size(); i += 2) {
      bytes_[i] = 0x20;
      bytes_[i + 1] = 0x07;
    }
  }

  static constexpr bool on_screen(int row, int col) {
    return row >= 0 && row < kRows && col >= 0 && col < kCols;
  }

  std::uint8_t ch(int row, int col) const { return bytes_[index(row, col)]; }
  std::uint8_t attr(int row, int col) const { return bytes_[index(row, col) + 1]; }

  // Writes a cell; the position must be on the screen.
  void put(int row, int col, std::uint8_t ch, std::uint8_t attr) {
    assert(on_screen(row, col));
    const auto i = index(row, col);
    bytes_[i] = ch;
    bytes_[i + 1] = attr;
    changed_rows_ |= std::uint32_t{1} << row;
    if (trace_) trace_->push_back({row, col, ch, attr});
  }
  // Writes only the attribute byte of a cell; the position must be on the screen.
  void put_attr(int row, int col, std::uint8_t attr) {
    assert(on_screen(row, col));
    bytes_[index(row, col) + 1] = attr;
    changed_rows_ |= std::uint32_t{1} << row;
    if (trace_) trace_->push_back({row, col, -1, attr});
  }

  // The rows written since the last call (bit r for row r; all at first).
  std::uint32_t take_changed_rows() { return std::exchange(changed_rows_, 0); }

  const std::array<std::uint8_t, platform::kCellBytes>& bytes() const { return bytes_; }

  // Records every put into `trace` until called with nullptr.
  void set_trace(std::vector<Write>* trace) { trace_ = trace; }

 private:
  static constexpr std::size_t index(int row, int col) {
    return 2 * (static_cast<std::size_t>(row) * kCols + static_cast<std::size_t>(col));
  }
  std::array<std::uint8_t, platform::kCellBytes> bytes_;
  std::vector<Write>* trace_ = nullptr;
  std::uint32_t changed_rows_ = platform::kAllRows;
};

}  // namespace ira::console
IRA60_API_END
