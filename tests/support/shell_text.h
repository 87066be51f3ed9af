#pragma once

#include <cstdio>
#include <string>
#include <string_view>

// Running shell commands and reading what terminals show as text: the helpers
// the tmux session and the real terminals share.
namespace ira::testing {

// Runs a shell command and returns what it printed.
inline std::string run(const std::string& command) {
  std::string out;
  if (FILE* p = ::popen(command.c_str(), "r")) {
    char buf[4096];
    std::size_t n;
    while ((n = std::fread(buf, 1, sizeof buf, p)) > 0) out.append(buf, n);
    ::pclose(p);
  }
  return out;
}

// Quotes a word for the shell.
inline std::string quote(const std::string& s) {
  std::string q = "'";
  for (char c : s) q += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return q + "'";
}

// The character a key of the line-drawing set shows (tmux captures such a cell
// as the key between SO and SI); the key itself where it is not a line.
inline std::string line_drawing_glyph(char key) {
  constexpr std::string_view kKeys = "jklmnqtuvwx";
  constexpr const char* kGlyphs[] = {"┘", "┐", "┌", "└", "┼", "─", "├", "┤", "┴", "┬", "│"};
  const std::size_t at = kKeys.find(key);
  return at == std::string_view::npos ? std::string(1, key) : kGlyphs[at];
}

// A capture made with escapes as the text it shows: SGR and other escape
// sequences left out, cells of the line-drawing set as their glyphs.
inline std::string shown_text(const std::string& capture) {
  std::string text;
  bool line_drawing = false;
  for (std::size_t i = 0; i < capture.size(); ++i) {
    const char c = capture[i];
    if (c == '\x0e' || c == '\x0f') {
      line_drawing = c == '\x0e';
    } else if (c == '\x1b' && i + 1 < capture.size() && capture[i + 1] == '[') {
      i += 2;
      while (i < capture.size() && (capture[i] < 0x40 || capture[i] > 0x7E)) ++i;
    } else if (c == '\x1b' && i + 2 < capture.size() &&
               (capture[i + 1] == '(' || capture[i + 1] == ')')) {
      i += 2;
    } else {
      text += line_drawing && c != '\n' ? line_drawing_glyph(c) : std::string(1, c);
    }
  }
  return text;
}

}  // namespace ira::testing
