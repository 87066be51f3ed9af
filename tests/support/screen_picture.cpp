/*
 * Loads a binary PPM screenshot and measures its colours cell by cell. The static read checks the
 * file and fixes the cell size and border once; the other methods turn rows and columns into pixel
 * ranges from those numbers. Neither pixel nor cell checks its arguments, so callers must stay
 * inside the picture and the grid. Colours are counted by exact value, so each shade of a smoothed
 * glyph edge would count as a colour of its own.
 */
#include "screen_picture.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <map>
#include <tuple>

namespace ira::testing {
namespace {

// Undoes the sRGB curve, which is a straight line near black: channel 10 (0.0392) is divided by
// 12.92, channel 11 (0.0431) takes the power branch.
double linear(std::uint8_t channel) {
  const double c = channel / 255.0;
  return c <= 0.04045 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4);
}

double luminance(Rgb c) {
  return 0.2126 * linear(c.r) + 0.7152 * linear(c.g) + 0.0722 * linear(c.b);
}

// Reads the next number of a PPM header, skipping blanks and comments.
bool header_number(const std::string& bytes, std::size_t& at, int& value) {
  while (at < bytes.size() &&
         (std::isspace(static_cast<unsigned char>(bytes[at])) || bytes[at] == '#')) {
    if (bytes[at] == '#')
      while (at < bytes.size() && bytes[at] != '\n') ++at;
    else
      ++at;
  }
  const std::size_t start = at;
  value = 0;
  // Six digits at most, so the value stays below 1,000,000 and cannot overflow an int.
  while (at < bytes.size() && std::isdigit(static_cast<unsigned char>(bytes[at])) && at - start < 6)
    value = value * 10 + (bytes[at++] - '0');
  return at > start;
}

// Rgb has equality but no order; the tuple gives the maps one.
auto key(Rgb c) {
  return std::make_tuple(c.r, c.g, c.b);
}

}  // namespace

std::string to_hex(Rgb c) {
  char text[8];
  std::snprintf(text, sizeof text, "#%02x%02x%02x", c.r, c.g, c.b);
  return text;
}

double contrast_ratio(Rgb a, Rgb b) {
  const double la = luminance(a);
  const double lb = luminance(b);
  // The 0.05 keeps the divisor above zero: white on black is 1.05 / 0.05 = 21, and equal colours
  // give 1.
  return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

std::optional<ScreenPicture> ScreenPicture::read(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  const std::string bytes{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  // A file that could not be opened reads as an empty string and is turned away here too.
  if (bytes.compare(0, 2, "P6") != 0) return std::nullopt;
  std::size_t at = 2;
  ScreenPicture p;
  int max_value = 0;
  if (!header_number(bytes, at, p.width_) || !header_number(bytes, at, p.height_) ||
      !header_number(bytes, at, max_value) || max_value != 255)
    return std::nullopt;
  // Skip exactly one byte: the first pixel byte may itself have the value of a blank.
  ++at;  // the one blank after the header
  const std::size_t count =
      static_cast<std::size_t>(p.width_) * static_cast<std::size_t>(p.height_);
  if (p.width_ < kCols || p.height_ < kRows || bytes.size() < at + count * 3) return std::nullopt;
  p.pixels_.resize(count);
  for (std::size_t i = 0; i < count; ++i) {
    p.pixels_[i] = {static_cast<std::uint8_t>(bytes[at + i * 3]),
                    static_cast<std::uint8_t>(bytes[at + i * 3 + 1]),
                    static_cast<std::uint8_t>(bytes[at + i * 3 + 2])};
  }
  // Whole pixels only: a width of 645 gives cells of 8, a left border of 2 and 3 pixels over on
  // the right. This holds while both side borders together are under 80 pixels, and top and bottom
  // under 25.
  p.cell_width_ = p.width_ / kCols;
  p.cell_height_ = p.height_ / kRows;
  p.left_ = (p.width_ - kCols * p.cell_width_) / 2;
  p.top_ = (p.height_ - kRows * p.cell_height_) / 2;
  return p;
}

Rgb ScreenPicture::pixel(int x, int y) const {
  return pixels_[static_cast<std::size_t>(y) * static_cast<std::size_t>(width_) +
                 static_cast<std::size_t>(x)];
}

ScreenPicture::CellColours ScreenPicture::cell(int row, int col) const {
  std::map<std::tuple<std::uint8_t, std::uint8_t, std::uint8_t>, std::pair<int, Rgb>> counts;
  for (int y = top_ + row * cell_height_; y < top_ + (row + 1) * cell_height_; ++y) {
    for (int x = left_ + col * cell_width_; x < left_ + (col + 1) * cell_width_; ++x) {
      auto& entry = counts[key(pixel(x, y))];
      entry.second = pixel(x, y);
      ++entry.first;
    }
  }
  std::vector<std::pair<int, Rgb>> ranked;
  for (const auto& [k, entry] : counts) ranked.push_back(entry);
  std::sort(ranked.begin(), ranked.end(),
            [](const auto& a, const auto& b) { return a.first > b.first; });
  // A cell has at least one pixel because read rejects smaller pictures. A cell filled by its
  // glyph has one colour, which counts as background.
  CellColours colours{ranked.front().second, std::nullopt};
  if (ranked.size() > 1) colours.glyph = ranked[1].second;
  return colours;
}

double ScreenPicture::lowest_contrast(int row, int col, int n) const {
  std::vector<CellColours> cells;
  std::map<std::tuple<std::uint8_t, std::uint8_t, std::uint8_t>, int> backgrounds;
  for (int c = col; c < col + n && c < kCols; ++c) {
    cells.push_back(cell(row, c));
    ++backgrounds[key(cells.back().background)];
  }
  // With no cells this is end(), but the loop below then never looks at it.
  const auto most =
      std::max_element(backgrounds.begin(), backgrounds.end(),
                       [](const auto& a, const auto& b) { return a.second < b.second; });
  // Zero can mark "none yet" because a real ratio is at least 1.
  double lowest = 0;
  for (const CellColours& c : cells) {
    if (!c.glyph || key(c.background) != most->first) continue;
    const double ratio = contrast_ratio(*c.glyph, c.background);
    if (lowest == 0 || ratio < lowest) lowest = ratio;
  }
  return lowest;
}

bool ScreenPicture::rows_are(int from_row, Rgb colour) const {
  for (int y = top_ + from_row * cell_height_; y < top_ + kRows * cell_height_; ++y)
    for (int x = left_; x < left_ + kCols * cell_width_; ++x)
      if (!(pixel(x, y) == colour)) return false;
  return true;
}

}  // namespace ira::testing
