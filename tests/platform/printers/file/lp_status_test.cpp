// A not-ready status byte in plain words.
#include "platform/printers/file/lp_status.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

namespace ira::platform::printers {
namespace {

// Two bits report trouble when clear: 0x80 for busy and 0x10 for off line. The others report when
// set. So 0x08 gives three phrases, two from clear bits and one from its own, and 0x90 gives none.
TEST(PcStatusWords, SayWhatTheStatusLinesReport) {
  struct Case {
    std::uint8_t status;
    std::string words;
  };
  const std::vector<Case> cases = {
      {0x90, ""},
      {0x10, "busy"},
      {0xB0, "out of paper"},
      {0x80, "off line (not selected)"},
      {0x98, "reporting an error"},
      {0xD0, "still acknowledging a byte"},
      {0x08, "busy, off line (not selected), reporting an error"},
      {0x09, "busy, off line (not selected), reporting an error, timed out"},
      {0x38, "busy, out of paper, reporting an error"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(pc_status_words(c.status), c.words) << std::hex << "status 0x" << int{c.status};
  }
}

}  // namespace
}  // namespace ira::platform::printers
