#pragma once

// Character classes of the console's texts, code page 437 bytes: only the ASCII
// digits and letters count, whatever the locale.
namespace ira::console {

// True for "0" to "9".
constexpr bool is_digit(int c) {
  return c >= '0' && c <= '9';
}

// True for "A" to "Z" and "a" to "z".
constexpr bool is_letter(int c) {
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
}

// "a" to "z" as upper case; every other character unchanged.
constexpr char upper(int c) {
  return static_cast<char>(c >= 'a' && c <= 'z' ? c - 'a' + 'A' : c);
}

}  // namespace ira::console
