/*
 * Shows a message in a centred box and blocks until a key or the time ends the wait. The longest
 * text sets the width and the line count the height; MAKEBOX then saves the screen beneath and
 * draws the box. Its handle must reach UNBOX after the wait, or the old screen and colour stay
 * lost.
 */
#include "screenlib/msg.h"

#include <algorithm>
#include <cmath>

#include "screenlib/library.h"

namespace ira::screenlib {

namespace {

using console::Value;

constexpr std::size_t kMaxLines = 9;
// Leaves room for the 14-character key prompt even when the lines are shorter or absent.
constexpr std::size_t kMinLenmess = 16;
constexpr int kTop = 8;

}  // namespace

// Elements that are not texts are passed over, so an array without texts gives 0.
std::size_t BIGELEM(std::span<const Value> array) {
  std::size_t largest = 0;
  for (const Value& element : array)
    if (const auto* text = std::get_if<std::string>(&element))
      largest = std::max(largest, text->size());
  return largest;
}

std::string Library::MSG(const std::vector<Value>& args) {
  INITSUP();
  console_.screen().hide_cursor();
  const bool timer = !args.empty() && console::is_number(args.front());
  const double wait_time = timer ? console::number_or_zero(args.front()) : 0;
  // A leading 0 is also taken as a time and not shown, but waits like a call without one.
  const std::size_t first = timer ? 1 : 0;
  const std::size_t params = std::min(args.size() - first, kMaxLines - first);
  const std::span<const Value> lines(args.data() + first, params);

  const std::size_t lenmess = std::clamp(BIGELEM(lines) + 1, kMinLenmess, kMaxLenmess);
  const int rows = static_cast<int>(params);
  // Three lines without a time fill rows 9 to 11, leave 12 blank, and put the prompt on 13 and the
  // frame on 14.
  const int bottom = wait_time == 0 ? kTop + rows + 3 : kTop + rows + 1;
  // A longest text of 33 gives lenmess 34, left 21 and rite 57.
  const int left = static_cast<int>(
      std::trunc((console::CellBuffer::kLastCol - static_cast<double>(lenmess)) / 2 - 1));
  const int rite = left + static_cast<int>(lenmess) + 2;

  const std::string mess = MAKEBOX(kTop, left, bottom, rite, settings_.C_POPCOL);
  for (std::size_t k = 0; k < params; ++k) {
    const int row = kTop + 1 + static_cast<int>(k);
    const auto* text = std::get_if<std::string>(&lines[k]);
    // The cut keeps a blank column before the right frame side.
    if (text && text->size() > lenmess - 1) {
      console_.output().write_at(row, left + 2, Value{text->substr(0, lenmess - 1)});
    } else {
      console_.output().write_at(row, left + 2, lines[k]);
    }
  }
  if (wait_time == 0) {
    console_.output().write_at(bottom - 1, left + 2, Value{std::string("Press a key...")});
    console_.type_ahead().INKEY(0);
  } else {
    // A negative time, or one under a hundredth of a second, waits without limit.
    console_.type_ahead().INKEY(wait_time);
  }
  UNBOX(mess);
  console_.screen().show_cursor();
  return "";
}

}  // namespace ira::screenlib
