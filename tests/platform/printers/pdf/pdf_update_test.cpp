/*
 * Checks that a DocumentTail survives being turned into bytes and read back, and that bytes which
 * are not exactly one whole tail are refused. The damaged cases start from the same valid
 * encoding, so each differs from good input in one way.
 */
#include "platform/printers/pdf/pdf_update.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using ira::platform::printers::pdf::DocumentTail;
using ira::platform::printers::pdf::tail_bytes;
using ira::platform::printers::pdf::tail_from_bytes;

DocumentTail a_tail() {
  DocumentTail tail;
  tail.size = 42;
  tail.root = "1 0 R";
  tail.info = "7 0 R";
  tail.id = "[<00ff> <a1\nb2>]";
  tail.xref = 123456;
  tail.tree_id = 2;
  tail.tree_generation = 0;
  tail.tree_entries = "/Type /Pages ";
  tail.kids = "3 0 R 9 0 R ";
  tail.count = 2;
  // The explicit length 20 keeps the NUL and the two bytes after it, which a plain C string would
  // lose.
  tail.shared = {{5, 0, std::string("#0 <<>> stream 3:\0\n\xff", 20)}, {6, 1, ""}};
  return tail;
}

TEST(DocumentTail, CrossesBetweenProcessesWhole) {
  const DocumentTail tail = a_tail();
  EXPECT_EQ(tail_from_bytes(tail_bytes(tail)), tail);
  EXPECT_EQ(tail_from_bytes(tail_bytes(DocumentTail{})), DocumentTail{});
}

TEST(DocumentTail, BytesThatAreNotAWholeTailAreNone) {
  const std::string whole = tail_bytes(a_tail());
  struct Case {
    const char* what;
    std::string bytes;
  };
  std::string longer_field = whole;
  // "1 0 R" is 5 bytes long, so a length of 9 runs into what follows it. If the encoding changes
  // and find() fails, replace() throws instead of letting the case pass untouched.
  longer_field.replace(longer_field.find("root 5"), 6, "root 9");
  std::string negative = whole;
  // The length grows from 2 to 3 along with the text, so only the sign is left to refuse.
  negative.replace(negative.find("size 2\n42"), 9, "size 3\n-42");
  const std::vector<Case> cases = {
      {"nothing", ""},
      {"cut short", whole.substr(0, whole.size() - 1)},
      {"cut in a field", whole.substr(0, whole.size() / 2)},
      {"more after it", whole + "x"},
      {"another header", "ira60-tail 2" + whole.substr(12)},
      {"a length past its field", longer_field},
      {"a negative number", negative},
  };
  for (const Case& c : cases) EXPECT_EQ(tail_from_bytes(c.bytes), std::nullopt) << c.what;
}

}  // namespace
