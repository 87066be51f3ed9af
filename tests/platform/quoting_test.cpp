/*
 * Runs a table of byte strings through quoted_text and compares each result with the exact text
 * expected. Printable characters in well-formed UTF-8 pass unchanged, while controls, backslashes
 * and malformed bytes become visible escapes.
 */
#include "platform/quoting.h"

#include <gtest/gtest.h>

#include <string>

namespace ira::platform {
namespace {

TEST(Quoted, ControlBytesBecomeEscapesAndTextStays) {
  struct Case {
    const char* what;
    // A std::string carries its length, so the row starting with a NUL byte keeps all 3 bytes.
    std::string text;
    std::string shown;
  };
  // Some literals are split because a hex escape takes every hex digit after it: "\x7f" "b" is two
  // bytes, but "\x7fb" would be one out-of-range escape.
  const Case cases[] = {
      {"plain text", "/tmp/report.txt", "/tmp/report.txt"},
      {"UTF-8 text", "caf\xc3\xa9 \xe2\x94\x82 \xf0\x9f\x98\x80",
       "caf\xc3\xa9 \xe2\x94\x82 \xf0\x9f\x98\x80"},
      {"a title-setting sequence", "/x\x1b]2;PWNED\a", "/x\\e]2;PWNED\\a"},
      {"named C0 escapes", "\b\t\n\v\f\r", "\\b\\t\\n\\v\\f\\r"},
      {"other C0 bytes", std::string("\x00\x01\x1f", 3), "\\x00\\x01\\x1f"},
      {"DEL",
       "a\x7f"
       "b",
       "a\\x7fb"},
      {"a backslash, so that an escape is never ambiguous", "a\\e", "a\\\\e"},
      {"C1 controls in UTF-8",
       "\xc2\x9b"
       "2J\xc2\x80",
       "\\xc2\\x9b2J\\xc2\\x80"},
      {"C1 controls as raw bytes",
       "\x9b"
       "2J\x90",
       "\\x9b2J\\x90"},
      {"bytes that are not UTF-8", "\xff\xc3(\xe2\x94", "\\xff\\xc3(\\xe2\\x94"},
      {"an overlong form", "\xc0\xaf", "\\xc0\\xaf"},
      {"an overlong three-byte form", "\xe0\x80\xaf", "\\xe0\\x80\\xaf"},
      {"an overlong three-byte C1 control", "\xe0\x82\x9b", "\\xe0\\x82\\x9b"},
      {"an overlong four-byte form", "\xf0\x80\x80\xaf", "\\xf0\\x80\\x80\\xaf"},
      {"an overlong four-byte form of a three-byte character", "\xf0\x8f\xbf\xbf",
       "\\xf0\\x8f\\xbf\\xbf"},
      {"the shortest three- and four-byte characters", "\xe0\xa0\x80\xf0\x90\x80\x80",
       "\xe0\xa0\x80\xf0\x90\x80\x80"},
      {"a surrogate", "\xed\xa0\x80", "\\xed\\xa0\\x80"},
  };
  // EXPECT_EQ carries on after a mismatch, so one run reports every failing row by its
  // description.
  for (const Case& c : cases) EXPECT_EQ(quoted_text(c.text), c.shown) << c.what;
}

}  // namespace
}  // namespace ira::platform
