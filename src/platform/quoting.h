#pragma once

// The one quoting of text that comes from outside (arguments, environment
// values, paths, library messages) before it reaches a terminal: control bytes
// become \e or \xNN. Use quoted_text() on anything a user did not type.

#include <string>
#include <string_view>

namespace ira::platform {

namespace quoting {

// The short escape of a control character or backslash, or nullptr for those
// written as \xNN.
constexpr const char* named_escape(unsigned char b) {
  struct Named {
    unsigned char code;
    const char* escape;
  };
  constexpr Named kNamed[] = {{0x07, "\\a"}, {0x08, "\\b"}, {0x09, "\\t"},
                              {0x0A, "\\n"}, {0x0B, "\\v"}, {0x0C, "\\f"},
                              {0x0D, "\\r"}, {0x1B, "\\e"}, {'\\', "\\\\"}};
  for (const Named& named : kNamed) {
    if (named.code == b) return named.escape;
  }
  return nullptr;
}

// How many bytes the UTF-8 character led by `lead` has (2 to 4), or 0 when
// `lead` cannot start a shortest-form character.
constexpr std::size_t utf8_length(unsigned char lead) {
  if (lead >= 0xC2 && lead <= 0xDF) return 2;
  if (lead >= 0xE0 && lead <= 0xEF) return 3;
  if (lead >= 0xF0 && lead <= 0xF4) return 4;
  return 0;
}

// How many bytes the whole, shortest-form UTF-8 character at `text[i]` has,
// or 0 when there is none there or it is a C1 control (U+0080 to U+009F).
constexpr std::size_t kept_character_length(std::string_view text, std::size_t i) {
  const auto lead = static_cast<unsigned char>(text[i]);
  const std::size_t length = utf8_length(lead);
  if (length == 0 || i + length > text.size()) return 0;
  char32_t value = length == 2 ? (lead & 0x1F) : length == 3 ? (lead & 0x0F) : (lead & 0x07);
  for (std::size_t k = 1; k < length; ++k) {
    const auto c = static_cast<unsigned char>(text[i + k]);
    if ((c & 0xC0) != 0x80) return 0;
    value = (value << 6) | (c & 0x3F);
  }
  constexpr char32_t kMinimum[] = {0, 0, 0x80, 0x800, 0x10000};
  const bool valid =
      value >= kMinimum[length] && value <= 0x10FFFF && !(value >= 0xD800 && value <= 0xDFFF);
  return valid && value > 0x9F ? length : 0;
}

}  // namespace quoting

// Text from outside (arguments, environment values, paths, spooler and library
// messages) made safe to write to a terminal: control characters (C0, DEL and
// the C1 controls U+0080 to U+009F), backslash and bytes that are not UTF-8 are
// written as escapes (\e, \a, \t, \n, \r, \\, \xNN), so that nothing quoted can
// move the cursor, set a title or start a sequence; other UTF-8 text is kept.
inline std::string quoted_text(std::string_view text) {
  static constexpr char kHex[] = "0123456789abcdef";
  std::string out;
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size();) {
    const auto b = static_cast<unsigned char>(text[i]);
    if (b >= 0x20 && b < 0x7F && b != '\\') {
      out += static_cast<char>(b);
      ++i;
    } else if (const std::size_t length = b >= 0x80 ? quoting::kept_character_length(text, i) : 0;
               length > 0) {
      out.append(text.substr(i, length));
      i += length;
    } else if (const char* escape = quoting::named_escape(b); escape != nullptr) {
      out += escape;
      ++i;
    } else {
      out += "\\x";
      out += kHex[b >> 4];
      out += kHex[b & 0x0F];
      ++i;
    }
  }
  return out;
}

}  // namespace ira::platform
