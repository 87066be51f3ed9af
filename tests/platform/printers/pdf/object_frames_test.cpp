/*
 * Tests objects_framed, which takes a document's bytes and a list of placed objects and tells
 * whether the objects stand whole at their offsets. Document builds the input, noting each offset
 * as it appends a body. One test accepts a document of many value kinds, the next breaks one body
 * at a time, and the last keeps the bytes intact and gives wrong placements.
 */
#include "platform/printers/pdf/object_frames.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using ira::platform::printers::pdf::objects_framed;
using ira::platform::printers::pdf::PlacedObject;

// A document of the given objects' texts, numbered from 1, each placed at its
// offset.
struct Document {
  std::string bytes = "%PDF-1.5\n";
  std::vector<PlacedObject> placed;

  Document& add(const std::string& body) {
    const int id = static_cast<int>(placed.size()) + 1;
    // The offset must be taken before the text is appended. The header is 9 bytes, so object 1 is
    // at 9; with the body "<< >>" it takes 21 bytes, and object 2 is at 30.
    placed.push_back({id, 0, static_cast<long long>(bytes.size())});
    bytes += std::to_string(id) + " 0 obj\n" + body + "\nendobj\n";
    return *this;
  }
};

// The length is text, so a case can pass a wrong number or a reference such as "6 0 R". The data
// is not really compressed, whatever the filter says.
std::string stream(const std::string& length, const std::string& data) {
  return "<< /Filter /FlateDecode /Length " + length + " >>\nstream\n" + data + "\nendstream";
}

// The stream data holds ">>" and "endobj", so a stream's end has to come from its length, not from
// a search. Object 5 takes its length from object 6, whose value is 6.
TEST(ObjectFrames, ObjectsOfEveryKindOfValueAreInTheirFrames) {
  Document doc;
  doc.add("<< /Type /Catalog /Pages 2 0 R >>")
      .add("<< /Kids [ 3 0 R ] /Count 1 /MediaBox [0 0 612.5 -7] >>")
      .add("<</Title (a (nested) \\) string) /Hex <48 65 6c> /On true /Off null %note\n>>")
      .add(stream("6", "abc>>x"))
      .add(stream("6 0 R", "endobj"))
      .add("6")
      .add("[ /Name 1 2 R (x) [ [ ] ] << >> ]");
  EXPECT_TRUE(objects_framed(doc.bytes, doc.placed));
  EXPECT_TRUE(objects_framed(doc.bytes, {}));
}

TEST(ObjectFrames, AnObjectOutOfItsFrameIsFound) {
  struct Case {
    const char* what;
    std::string body;
  };
  // The 300 arrays are balanced, so that case fails for its depth alone.
  const std::vector<Case> cases = {
      {"a stream longer than its length", stream("5", "abcdef")},
      {"a stream shorter than its length", stream("8", "abcdef")},
      {"a length object that is wrong", stream("3 0 R", "abcdef")},
      {"a length object that is not there", stream("9 0 R", "abcdef")},
      {"a length object that is not a number", stream("1 0 R", "abcdef")},
      {"a length past the end of the file", stream("999999", "abcdef")},
      {"a negative length", stream("-6", "abcdef")},
      {"a stream without its length", "<< >>\nstream\nabcdef\nendstream"},
      {"a stream keyword without its line end", "<< /Length 6 >>\nstream abcdef\nendstream"},
      {"a string never closed", "<< /Title (open >>"},
      {"a dictionary never closed", "<< /Kids [ 1 0 R ]"},
      {"a hex string with other letters", "<< /Hex <4z> >>"},
      {"a dictionary key that is not a name", "<< 1 2 >>"},
      {"a keyword where a value is due", "<< /Key endobj >>"},
      {"arrays nested too deep", std::string(300, '[') + std::string(300, ']')},
      {"arrays nested without end", std::string(100000, '[')},
      {"nothing after the value", "<< >> garbage"},
  };
  for (const Case& c : cases) {
    Document doc;
    // The broken body is object 4. References to 3, 1 and 9 thus find the number 5 for 6 bytes of
    // data, a dictionary, and no object.
    doc.add("<< /Type /Catalog >>").add("<< /Count 0 >>").add("5").add(c.body);
    EXPECT_FALSE(objects_framed(doc.bytes, doc.placed)) << c.what;
  }
}

TEST(ObjectFrames, AnOffsetThatDoesNotPointAtItsObjectIsFound) {
  Document doc;
  doc.add("<< >>").add("<< >>");
  struct Case {
    const char* what;
    PlacedObject object;
  };
  // Object 2 is at 30, so 2 further on lands past its number. Object 1 stays correctly placed in
  // each case, leaving the second entry as the cause of the refusal.
  const long long second = doc.placed[1].offset;
  const std::vector<Case> cases = {
      {"another object's number", {1, 0, second}},
      {"another generation", {2, 1, second}},
      {"the middle of an object", {2, 0, second + 2}},
      {"past the end of the file", {2, 0, static_cast<long long>(doc.bytes.size()) + 10}},
      {"before the start of the file", {2, 0, -1}},
  };
  for (const Case& c : cases)
    EXPECT_FALSE(objects_framed(doc.bytes, {doc.placed[0], c.object})) << c.what;
}

}  // namespace
