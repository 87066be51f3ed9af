// Hostile and broken terminfo entries: a capability that does not fill in with
// numbers, or formats to nothing or to more than a screen's worth, is taken as
// absent and never handed to the formatter; an entry left without cursor
// addressing is refused like dumb.
#include "platform/terminal/terminfo.h"

#include <stdlib.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

#include "platform/terminal/renderer.h"
#include "platform/terminal/tty.h"

namespace ira::platform::terminal {
namespace {

TEST(Terminfo, OnlyCapabilitiesOfNumbersAreFilledIn) {
  struct Case {
    const char* capability;
    bool numbers;
  };
  const Case cases[] = {
      {"\\E[%i%p1%d;%p2%dH", true},     // cup
      {"%p1%c\\E[%p2%{1}%-%db", true},  // rep: the minus is the operator
      {"\\E[%p1%02x", true},            // a narrow field
      {"%%s", true},                    // a literal percent sign, then s
      {"%'s'%c", true},                 // the character constant s
      {"\\E[%p1%sH", false},            // a number read as an address
      {"%p1%:-5s", false},              // the same with flags and a width
      {"%p1%l%d", false},               // the length of a string
      {"%p1%{1}%-%s", false},
      {"%p1%5000d", false},  // a field wider than the screen
  };
  for (const Case& c : cases) {
    // The entry's escapes as tic would read them: only \E matters here.
    std::string capability = c.capability;
    for (std::size_t at = capability.find("\\E"); at != std::string::npos;
         at = capability.find("\\E", at)) {
      capability.replace(at, 2, "\x1b");
    }
    EXPECT_EQ(formats_numbers(capability), c.numbers) << c.capability;
    if (!c.numbers) {
      EXPECT_EQ(format_capability(capability, 3, 4), "") << c.capability;
    }
  }
  // Formatted to more than a screen's worth: absent.
  EXPECT_EQ(format_capability("%p1%999d%p1%999d%p1%999d", 1), "");
  EXPECT_EQ(format_capability("\x1b[%i%p1%d;%p2%dH", 2, 4), "\x1b[3;5H");
}

// Entries of the test's own, compiled with tic into a directory of its own.
class HostileEntries : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = (std::filesystem::temp_directory_path() / "ira60-hostile-XXXXXX").string();
    ASSERT_NE(mkdtemp(dir_.data()), nullptr);
    const std::string source = dir_ + "/entries.src";
    std::ofstream(source)
        << "ira-hostile-cup|cursor addressing that reads numbers as addresses,\n"
           "\tcup=\\E[%p1%s;%p2%sH, use=xterm-256color,\n"
           "ira-empty-cup|cursor addressing that formats to nothing,\n"
           "\tcup=%?%p1%{500}%>%t\\E[%p1%dH%;, use=xterm-256color,\n"
           "ira-hostile-moves|sound cup, hostile everything else,\n"
           "\thpa=\\E[%p1%sG, vpa=%?%p1%{500}%>%t\\E[%p1%dd%;, cuf=%p1%999d%p1%999d%p1%999d,\n"
           "\tsetaf=\\E[3%p1%lm, rep=%p1%c\\E[%p2%sb, use=xterm-256color,\n";
    const std::string tic = "tic -x -o '" + dir_ + "' '" + source + "' 2>/dev/null";
    ASSERT_EQ(std::system(tic.c_str()), 0) << tic;
    setenv("TERMINFO", dir_.c_str(), 1);
    if (const char* term = std::getenv("TERM")) term_ = term;
  }
  void TearDown() override {
    unsetenv("TERMINFO");
    if (term_.empty()) {
      unsetenv("TERM");
    } else {
      setenv("TERM", term_.c_str(), 1);
    }
    std::filesystem::remove_all(dir_);
  }

  std::string dir_;
  std::string term_;  // the TERM the tests found
};

TEST_F(HostileEntries, AnUnusableCupIsRefusedAsWithoutCursorAddressing) {
  for (const char* term : {"ira-hostile-cup", "ira-empty-cup"}) {
    SCOPED_TRACE(term);
    const auto entry = Terminfo::load(term, STDOUT_FILENO);
    ASSERT_NE(entry, nullptr);
    EXPECT_TRUE(load_caps(*entry, true).cup.empty());
    setenv("TERM", term, 1);
    const auto why = refusal(term_facts(entry.get(), 0));
    ASSERT_TRUE(why.has_value());
    EXPECT_EQ(*why, "ira60: cannot use this terminal: TERM=" + std::string(term) +
                        " cannot move the cursor");
  }
}

TEST_F(HostileEntries, OtherUnusableCapabilitiesAreAbsentAndTheRestWorks) {
  const auto entry = Terminfo::load("ira-hostile-moves", STDOUT_FILENO);
  ASSERT_NE(entry, nullptr);
  const TerminalCaps caps = load_caps(*entry, false);
  EXPECT_EQ(caps.hpa, "");
  EXPECT_EQ(caps.vpa, "");
  EXPECT_EQ(caps.cuf, "");
  EXPECT_EQ(caps.setaf, "");
  EXPECT_EQ(caps.rep, "");
  EXPECT_EQ(caps.cup, "\x1b[%i%p1%d;%p2%dH");
  setenv("TERM", "ira-hostile-moves", 1);
  EXPECT_FALSE(refusal(term_facts(entry.get(), 0)).has_value());
  // Drawing with what is left moves by cup alone.
  Renderer renderer(caps, 25, 80);
  renderer.put(3, 40, text_cell(U'x', Pen{-1, 4, 0}));
  renderer.put(3, 41, text_cell(U'x', Pen{-1, 4, 0}));
  renderer.put(3, 42, text_cell(U'x', Pen{-1, 4, 0}));
  renderer.set_cursor(10, 70, true);
  const std::string out = renderer.render();
  EXPECT_NE(out.find("\x1b[4;41H"), std::string::npos) << out;
  EXPECT_NE(out.find("xxx"), std::string::npos) << out;
}

}  // namespace
}  // namespace ira::platform::terminal
