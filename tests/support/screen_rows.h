#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "console/cell_buffer.h"

// Reading a cell buffer back as a person sees it: the characters of a stretch of
// a row as code page 437 bytes, and their attribute bytes.
namespace ira::testing {

// The character bytes of row `row`, columns `col` to `col + n - 1`.
inline std::string row_text(const console::CellBuffer& cells, int row, int col = 0,
                            int n = console::CellBuffer::kCols) {
  std::string text;
  for (int c = col; c < col + n; ++c) text += static_cast<char>(cells.ch(row, c));
  return text;
}

// The attribute bytes of a stretch of a row.
inline std::vector<std::uint8_t> row_attributes(const console::CellBuffer& cells, int row, int col,
                                                int n) {
  std::vector<std::uint8_t> attributes;
  for (int c = col; c < col + n; ++c) attributes.push_back(cells.attr(row, c));
  return attributes;
}

// `n` copies of one attribute byte, to compare with row_attributes().
inline std::vector<std::uint8_t> attributes_of(int attribute, int n) {
  return std::vector<std::uint8_t>(static_cast<std::size_t>(n),
                                   static_cast<std::uint8_t>(attribute));
}

// Success when `line` holds `text` from `at` on; the failure names what stands there.
inline ::testing::AssertionResult text_at(std::string_view line, std::size_t at,
                                          std::string_view text) {
  const std::string_view found = at <= line.size() ? line.substr(at, text.size()) : "";
  if (found == text) return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure()
         << "at " << at << ": \"" << found << "\", not \"" << text << "\"";
}

// Success when row `row` shows `text` from column `col` on, as many cells as it has bytes.
inline ::testing::AssertionResult shows_at(const console::CellBuffer& cells, int row, int col,
                                           std::string_view text) {
  const std::string found = row_text(cells, row, col, static_cast<int>(text.size()));
  if (found == text) return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure()
         << "row " << row << ", column " << col << ": \"" << found << "\", not \"" << text << "\"";
}

}  // namespace ira::testing
