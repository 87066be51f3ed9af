#pragma once

#include <string>

#include "console/cell_buffer.h"

namespace ira::testing {

// A screen row's characters as code page 437 bytes.
inline std::string row_text(const console::CellBuffer& cells, int row) {
  std::string text;
  for (int c = 0; c < console::CellBuffer::kCols; ++c) text += static_cast<char>(cells.ch(row, c));
  return text;
}

// The attribute bytes of a run of cells.
inline std::string row_attrs(const console::CellBuffer& cells, int row, int col, int n) {
  std::string attrs;
  for (int c = col; c < col + n; ++c) attrs += static_cast<char>(cells.attr(row, c));
  return attrs;
}

// `n` copies of one attribute byte, to compare with row_attrs().
inline std::string attrs_of(int attr, int n) {
  return std::string(n, static_cast<char>(attr));
}

}  // namespace ira::testing
