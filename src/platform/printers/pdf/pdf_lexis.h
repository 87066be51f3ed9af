#pragma once

#include <charconv>
#include <optional>
#include <string_view>

// The characters of PDF syntax: white space, delimiters and the regular ones that
// make words, and words that are whole numbers.
namespace ira::platform::printers::pdf {

inline bool is_pdf_space(char c) {
  return c == '\0' || c == '\t' || c == '\n' || c == '\f' || c == '\r' || c == ' ';
}

inline bool is_pdf_delimiter(char c) {
  switch (c) {
    case '(':
    case ')':
    case '<':
    case '>':
    case '[':
    case ']':
    case '{':
    case '}':
    case '/':
    case '%':
      return true;
    default:
      return false;
  }
}

inline bool is_pdf_regular(char c) {
  return !is_pdf_space(c) && !is_pdf_delimiter(c);
}

// `at` past white space and comments.
inline std::size_t skip_pdf_space(std::string_view bytes, std::size_t at) {
  while (at < bytes.size()) {
    if (is_pdf_space(bytes[at])) {
      ++at;
    } else if (bytes[at] == '%') {
      while (at < bytes.size() && bytes[at] != '\n' && bytes[at] != '\r') ++at;
    } else {
      break;
    }
  }
  return at;
}

// The run of regular characters at `at`.
inline std::string_view pdf_word(std::string_view bytes, std::size_t at) {
  std::size_t end = at;
  while (end < bytes.size() && is_pdf_regular(bytes[end])) ++end;
  return at < bytes.size() ? bytes.substr(at, end - at) : std::string_view();
}

// A whole word as a number of digits; none for anything else.
inline std::optional<long long> whole_number(std::string_view word) {
  long long n = 0;
  const auto [end, error] = std::from_chars(word.data(), word.data() + word.size(), n);
  if (error != std::errc() || end != word.data() + word.size() || n < 0) return std::nullopt;
  return n;
}

// Past the end of the hex string whose "<" is just before `at`; npos when it is
// not closed or holds other than hex digits and white space.
inline std::size_t pdf_hex_string_end(std::string_view bytes, std::size_t at) {
  for (; at < bytes.size(); ++at) {
    const char c = bytes[at];
    if (c == '>') return at + 1;
    const bool hex = (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
    if (!hex && !is_pdf_space(c)) return std::string_view::npos;
  }
  return std::string_view::npos;
}

// Past the end of the literal string whose "(" is just before `at`, its balanced
// parentheses and escapes taken in; npos when it is not closed.
inline std::size_t pdf_literal_string_end(std::string_view bytes, std::size_t at) {
  int open = 1;
  for (; at < bytes.size(); ++at) {
    const char c = bytes[at];
    if (c == '\\') {
      ++at;
    } else if (c == '(') {
      ++open;
    } else if (c == ')' && --open == 0) {
      return at + 1;
    }
  }
  return std::string_view::npos;
}

// Whether a word is a number, whole or not.
inline bool is_pdf_number(std::string_view word) {
  if (!word.empty() && (word[0] == '+' || word[0] == '-')) word.remove_prefix(1);
  bool digit = false;
  bool point = false;
  for (const char c : word) {
    if (c == '.' && !point) {
      point = true;
    } else if (c >= '0' && c <= '9') {
      digit = true;
    } else {
      return false;
    }
  }
  return digit;
}

}  // namespace ira::platform::printers::pdf
