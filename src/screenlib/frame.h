#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <variant>

#include "console/value.h"
#include "platform/api.h"

// Frame strings: nine characters read by position.
IRA60_API_BEGIN
namespace ira::screenlib {

// Single-line corners and sides and a blank fill, in code page 437.
inline constexpr std::string_view kDefaultFrame = "\xDA\xC4\xBF\xB3\xD9\xC4\xC0\xB3 ";

// The frame text of a frame argument; one that is not a text draws the default frame.
inline std::string_view frame_text(const console::Value& frame) {
  const auto* text = std::get_if<std::string>(&frame);
  return text ? std::string_view(*text) : kDefaultFrame;
}

// The nine positions of a frame string as bytes.
class FrameChars {
 public:
  // Reads a frame string: empty gives the default frame; characters after the
  // ninth are ignored; missing positions (a string of eight or fewer) count as code 0.
  explicit FrameChars(std::string_view frame);

  // Position 1 (top-left corner) to 9 (fill).
  std::uint8_t at(int position) const { return chars_[static_cast<std::size_t>(position - 1)]; }
  // The positions by their role.
  std::uint8_t top_left() const { return at(1); }
  std::uint8_t top() const { return at(2); }
  std::uint8_t top_right() const { return at(3); }
  std::uint8_t right() const { return at(4); }
  std::uint8_t bottom_right() const { return at(5); }
  std::uint8_t bottom() const { return at(6); }
  std::uint8_t bottom_left() const { return at(7); }
  std::uint8_t left() const { return at(8); }
  std::uint8_t fill() const { return at(9); }

 private:
  std::array<std::uint8_t, 9> chars_{};
};

}  // namespace ira::screenlib
IRA60_API_END
