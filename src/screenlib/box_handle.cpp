#include "screenlib/box_handle.h"

#include <algorithm>

#include "console/format.h"
#include "screenlib/arguments.h"
#include "screenlib/box_draw.h"
#include "screenlib/imbox.h"
#include "screenlib/library.h"
#include "screenlib/standard.h"

namespace ira::screenlib {

namespace {

using console::Number;
using console::Value;

constexpr int kLastRow = console::CellBuffer::kRows - 1;
constexpr int kLastCol = console::CellBuffer::kCols - 1;

// Two right-aligned decimal characters; the saved area always lies on the screen,
// so its coordinates have at most two digits.
std::string two_digits(int n) {
  std::string s = std::to_string(n);
  if (s.size() < 2) s.insert(0, 2 - s.size(), ' ');
  return s;
}

Value number(int n) {
  return Value{Number{static_cast<double>(n)}};
}

}  // namespace

std::string ADDSPACE(std::string_view text, long long final_len) {
  const auto length = static_cast<std::size_t>(std::max(final_len, 0LL));
  std::string result(text.substr(0, length));
  result.resize(length, ' ');
  return result;
}

Rect saved_area(Rect box, int position) {
  const int up = std::max(0, box.top - 1), down = std::min(kLastRow, box.bottom + 1);
  const int before = std::max(0, box.left - 1), after = std::min(kLastCol, box.right + 1);
  switch (position) {
    case kShadowLowerLeft:
      return {box.top, before, down, box.right};
    case kShadowLowerRight:
      return {box.top, box.left, down, after};
    case kShadowUpperRight:
      return {up, box.left, box.bottom, after};
    case kShadowUpperLeft:
      return {up, before, box.bottom, box.right};
    default:
      return box;
  }
}

std::string Library::MAKEBOX(int top, int left, int bottom, int right, const Value& box_color,
                             const Value& position) {
  INITSUP();
  const int shadow = whole(console::is_number(position) ? position : settings_.C_SHADPOS);
  // A box that does not lie within the screen is first corrected as XBXX would
  // correct it, so that the saved area, the drawing and the put-back agree and
  // nothing outside the screen is read or written.
  const Rect box = within_screen({top, left, bottom, right});
  const Rect area = saved_area(box, shadow);
  // The screen is saved before anything is changed.
  std::string saved = two_digits(area.top) + two_digits(area.left) + two_digits(area.bottom) +
                      two_digits(area.right) +
                      console_.screen().SAVESCREEN(number(area.top), number(area.left),
                                                   number(area.bottom), number(area.right));
  const Value colour =
      console::is_text(box_color) ? box_color : Value{console_.screen().SETCOLOR()};
  std::string handle = ADDSPACE(console_.screen().SETCOLOR(colour), kColourField) + saved;

  // The box is painted in the standard pair of the colour just made current.
  const int attribute = STANDARD(console_);
  // A C_XPLODE that is not a logical counts as false.
  const bool explode =
      console::is_logical(settings_.C_XPLODE) && std::get<bool>(settings_.C_XPLODE);
  if (explode) {
    XBXX(console_, number(box.top), number(box.left), number(box.bottom), number(box.right),
         number(attribute), number(shadow), settings_.C_SHADATT, settings_.C_FRAME,
         number(kExplodeDelay));
  } else {
    BXX(console_, number(box.top), number(box.left), number(box.bottom), number(box.right),
        number(attribute), number(shadow), settings_.C_SHADATT, settings_.C_FRAME);
  }
  return handle;
}

std::string Library::UNBOX(const std::string& handle) {
  INITSUP();
  if (handle.size() < kHandleHeader) return "";
  const std::string_view h = handle;
  // Each coordinate is two characters read as a number, a leading blank ignored;
  // characters that are not a number read as 0.
  auto coordinate = [&](std::size_t at) { return whole(console::text_to_number(h.substr(at, 2))); };
  std::string_view colour = h.substr(0, kColourField);
  while (!colour.empty() && colour.back() == ' ') colour.remove_suffix(1);
  IMBOX(console_, coordinate(30), coordinate(32), coordinate(34), coordinate(36),
        h.substr(kHandleHeader), kPutBackDelay);
  console_.screen().SETCOLOR(Value{std::string(colour)});
  return "";
}

std::string Library::UNBOX(const std::string& handle, const Value&, const Value&) {
  return UNBOX(handle);
}

std::string Library::UNBOX(const std::string& handle, const Value&, const Value&, const Value&) {
  return UNBOX(handle);
}

std::string Library::UNBOX(const std::string& region, const Value&) {
  INITSUP();
  IMBOX(console_, 0, 0, kLastRow, kLastCol, region, kPutBackDelay);
  return "";
}

std::string Library::UNBOX(const std::string& region, const Value& t, const Value& l,
                           const Value& b, const Value& r) {
  INITSUP();
  IMBOX(console_, whole(t), whole(l), whole(b), whole(r), region, kPutBackDelay);
  return "";
}

}  // namespace ira::screenlib
