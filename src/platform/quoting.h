#pragma once

#include <string>
#include <string_view>

namespace ira::platform {

// Text from outside (arguments, environment values, paths, spooler and library
// messages) made safe to write to a terminal: control characters (C0, DEL and
// the C1 controls U+0080 to U+009F), backslash and bytes that are not UTF-8 are
// written as escapes (\e, \a, \t, \n, \r, \\, \xNN), so that nothing quoted can
// move the cursor, set a title or start a sequence; other UTF-8 text is kept.
inline std::string quoted_text(std::string_view text) {
  static constexpr char kHex[] = "0123456789abcdef";
  std::string out;
  out.reserve(text.size());
  const auto hex = [&out](unsigned char b) {
    out += "\\x";
    out += kHex[b >> 4];
    out += kHex[b & 0x0F];
  };
  for (std::size_t i = 0; i < text.size();) {
    const auto b = static_cast<unsigned char>(text[i]);
    if (b < 0x20 || b == 0x7F || b == '\\') {
      switch (b) {
        case 0x07:
          out += "\\a";
          break;
        case 0x08:
          out += "\\b";
          break;
        case 0x09:
          out += "\\t";
          break;
        case 0x0A:
          out += "\\n";
          break;
        case 0x0B:
          out += "\\v";
          break;
        case 0x0C:
          out += "\\f";
          break;
        case 0x0D:
          out += "\\r";
          break;
        case 0x1B:
          out += "\\e";
          break;
        case '\\':
          out += "\\\\";
          break;
        default:
          hex(b);
          break;
      }
      ++i;
      continue;
    }
    if (b < 0x80) {
      out += static_cast<char>(b);
      ++i;
      continue;
    }
    // A whole, shortest-form UTF-8 character is kept, unless it is a C1 control.
    const std::size_t length = b >= 0xC2 && b <= 0xDF   ? 2
                               : b >= 0xE0 && b <= 0xEF ? 3
                               : b >= 0xF0 && b <= 0xF4 ? 4
                                                        : 0;
    bool whole = length > 0 && i + length <= text.size();
    char32_t value = length == 2 ? (b & 0x1F) : length == 3 ? (b & 0x0F) : (b & 0x07);
    for (std::size_t k = 1; whole && k < length; ++k) {
      const auto c = static_cast<unsigned char>(text[i + k]);
      whole = (c & 0xC0) == 0x80;
      value = (value << 6) | (c & 0x3F);
    }
    constexpr char32_t kMinimum[] = {0, 0, 0x80, 0x800, 0x10000};
    whole = whole && value >= kMinimum[length] && value <= 0x10FFFF &&
            !(value >= 0xD800 && value <= 0xDFFF);
    if (!whole || value <= 0x9F) {
      hex(b);
      ++i;
      continue;
    }
    out.append(text.substr(i, length));
    i += length;
  }
  return out;
}

}  // namespace ira::platform
