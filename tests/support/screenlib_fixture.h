#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "console/cell_buffer.h"
#include "console/console.h"
#include "console/value.h"
#include "platform/virtual/virtual_platform.h"
#include "screen_rows.h"
#include "screenlib/library.h"

// Helpers shared by the screen library's tests, for the suites that link the
// screen library and the virtual platform: value makers, a scribbled screen, a log
// of cell writes and pauses, and a console with the library on it.
namespace ira::screenlib::testing {

inline console::Value num(double n) {
  return console::Value{console::Number{n}};
}
inline console::Value txt(std::string s) {
  return console::Value{std::move(s)};
}

// The test kit's screen reader.
using ira::testing::attributes_of;
using ira::testing::row_attributes;
using ira::testing::row_text;
using ira::testing::shows_at;
using ira::testing::text_at;

// Fills the screen with a pattern that no drawer produces, so that every change shows.
inline void scribble(console::CellBuffer& cells) {
  for (int r = 0; r < console::CellBuffer::kRows; ++r)
    for (int c = 0; c < console::CellBuffer::kCols; ++c)
      cells.put(r, c, static_cast<std::uint8_t>('a' + (r + c) % 26),
                static_cast<std::uint8_t>(0x80 + r * 3 + c % 5));
}

// Records every cell write and every pause of a console, in order: a write as
// "row,col", a pause as "|passes".
class PaintLog {
 public:
  explicit PaintLog(console::Console& con) : con_(con) {
    con_.screen().cells().set_trace(&trace_);
    con_.set_pause_observer([this](int passes) {
      flush();
      events_.push_back("|" + std::to_string(passes));
      pauses_.push_back(passes);
    });
  }
  ~PaintLog() {
    con_.screen().cells().set_trace(nullptr);
    con_.set_pause_observer({});
  }
  PaintLog(const PaintLog&) = delete;
  PaintLog& operator=(const PaintLog&) = delete;

  const std::vector<std::string>& events() {
    flush();
    return events_;
  }
  const std::vector<int>& pauses() const { return pauses_; }
  std::vector<console::CellBuffer::Write> writes() {
    flush();
    return all_writes_;
  }
  void clear() {
    flush();
    events_.clear();
    pauses_.clear();
    all_writes_.clear();
  }

 private:
  void flush() {
    for (const auto& w : trace_) {
      events_.push_back(std::to_string(w.row) + "," + std::to_string(w.col));
      all_writes_.push_back(w);
    }
    trace_.clear();
  }

  console::Console& con_;
  std::vector<console::CellBuffer::Write> trace_;
  std::vector<console::CellBuffer::Write> all_writes_;
  std::vector<std::string> events_;
  std::vector<int> pauses_;
};

// Cell events of row r, columns c0..c1 (left to right), each followed by `pause` when set.
inline std::vector<std::string> row_cells(int r, int c0, int c1, int pause = 0) {
  std::vector<std::string> v;
  for (int c = c0; c <= c1; ++c) {
    v.push_back(std::to_string(r) + "," + std::to_string(c));
    if (pause > 0) v.push_back("|" + std::to_string(pause));
  }
  return v;
}

// Cell events of column c, rows r0..r1 (top to bottom), each followed by `pause` when set.
inline std::vector<std::string> col_cells(int c, int r0, int r1, int pause = 0) {
  std::vector<std::string> v;
  for (int r = r0; r <= r1; ++r) {
    v.push_back(std::to_string(r) + "," + std::to_string(c));
    if (pause > 0) v.push_back("|" + std::to_string(pause));
  }
  return v;
}

inline void append(std::vector<std::string>& to, const std::vector<std::string>& more) {
  to.insert(to.end(), more.begin(), more.end());
}

// A virtual machine with a console and the library on it.
struct LibraryTest : ::testing::Test {
  explicit LibraryTest(bool colour = true) : vp(colour) {}
  platform::virt::VirtualPlatform vp;
  console::Console con{vp.services};
  Library lib{con};
};

}  // namespace ira::screenlib::testing
