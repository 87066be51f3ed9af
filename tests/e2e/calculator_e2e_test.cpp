// The real ira60 binary in a real terminal (tmux at 80 x 25).
#include <gtest/gtest.h>

#include <chrono>
#include <fstream>
#include <set>
#include <string>
#include <thread>

#include "e2e_support.h"
#include "tmux_session.h"

namespace ira::e2e {
namespace {

TEST(CalculatorE2E, WorkedExampleNewValuesAndExit) {
  TmuxSession s({});
  ASSERT_TRUE(s.wait_for_text("Your IRA at Age 60, Assuming That $  2,000"));
  EXPECT_EQ(s.format("#{alternate_on}"), "1");
  s.keys("Enter");
  s.type("8.0");
  s.type("30");
  ASSERT_TRUE(s.wait_for_text("Total Value of IRA at Age 60: $ ****259,288.05"));
  const auto rows = s.screen();
  EXPECT_TRUE(contains(rows[15], "Enter Yearly Intrest Rate:     8.0")) << rows[15];
  EXPECT_TRUE(contains(rows[16], "Enter Starting AGE to Begin:  30")) << rows[16];
  EXPECT_TRUE(contains(rows[23], "Enter [E] to EXIT, [N] for NEW Value, or [P] to PRINT"))
      << rows[23];
  EXPECT_TRUE(contains(rows[1], "╔══")) << rows[1];
  EXPECT_TRUE(contains(rows[14], "┌──")) << rows[14];

  // Colours as the terminal shows them (the 256-colour palette entries of the PC
  // colours): the banner bright white on magenta, the screen white on blue, the
  // fields yellow on brown.
  const auto coloured = s.screen(true);
  std::string all;
  for (const auto& line : coloured) all += line + "\n";
  for (const char* sgr : {"38;5;231", "48;5;127", "48;5;19", "38;5;227", "48;5;94"})
    EXPECT_TRUE(contains(all, sgr)) << sgr;
  EXPECT_TRUE(contains(coloured[2], "48;5;127")) << coloured[2];
  EXPECT_TRUE(contains(coloured[19], "48;5;94")) << coloured[19];

  s.type("n");
  s.keys("Enter");
  s.keys("Enter");
  s.type("40");
  ASSERT_TRUE(s.wait_for_text("****102,475.92"));
  exit_from_final_choice(s);
}

// The first screen needs the C library only: no maths library, no shared C++
// runtime, no terminfo library; the printer modules come when printing does.
// This holds where the terminfo library and the C++ runtime are linked in, as
// the presets build the program; a distribution's build (IRA60_SYSTEM_LIBRARIES)
// links them shared, and this test is not built there.
#ifndef IRA60_SYSTEM_LIBRARIES
TEST(CalculatorE2E, TheFirstScreenLoadsOnlyTheCLibrary) {
  TmuxSession s(printer_options("pdf:/nonexistent-dir/x.pdf"));
  ASSERT_TRUE(s.wait_for_text("Your IRA at Age 60, Assuming That $  2,000"));
  std::ifstream maps("/proc/" + std::to_string(s.pid()) + "/maps");
  std::set<std::string> libraries;
  for (std::string line; std::getline(maps, line);) {
    const std::size_t slash = line.rfind('/');
    if (slash == std::string::npos || line.find(".so", slash) == std::string::npos) continue;
    const std::string name = line.substr(slash + 1);
    if (name.find(".cache") != std::string::npos) continue;  // the C library's own data
    libraries.insert(name.substr(0, name.find(".so")));
  }
  std::set<std::string> allowed = {"libc", "ld-linux-x86-64"};
#if !defined(__OPTIMIZE__)
  allowed.insert("libm");  // unoptimised, floor and trunc are calls into it
#endif
#ifdef IRA60_SANITIZER_BUILD
  allowed.insert({"libasan", "libubsan", "libstdc++", "libm", "libgcc_s"});
#endif
  ASSERT_FALSE(libraries.empty()) << "no maps of process " << s.pid();
  for (const std::string& library : libraries) EXPECT_TRUE(allowed.contains(library)) << library;
}
#endif  // IRA60_SYSTEM_LIBRARIES

// 60 keys in one write: two whole passes (with keys that a field refuses or
// takes back) and most of a third contribution. The type-ahead buffer holds 16;
// the rest wait at the terminal, so the screen ends as if they were typed slowly.
TEST(CalculatorE2E, BurstOfKeysGivesTheScreenOfTheSameKeysTypedSlowly) {
  const std::string burst = std::string("2500\r8.030") + std::string(9, 'x') + "n" +
                            "1500\rzzzz5.540" + std::string(15, 'y') + "n" + "12qwertyui";
  ASSERT_EQ(burst.size(), 60u);
  const auto settled = [](const TmuxSession& s) {
    return s.wait_for_text("Assuming That $ 12,   ") &&
           s.wait_for_text("Total Value of IRA at Age 60: $ ****");
  };
  TmuxSession slow({});
  ASSERT_TRUE(slow.wait_for_text("Assuming That $  2,000"));
  for (const char c : burst) {
    slow.type(std::string(1, c));
    std::this_thread::sleep_for(std::chrono::milliseconds(15));
  }
  ASSERT_TRUE(settled(slow)) << slow.row(6);
  const std::string cursor_slow = slow.format("#{cursor_y},#{cursor_x}");

  TmuxSession fast({});
  ASSERT_TRUE(fast.wait_for_text("Assuming That $  2,000"));
  fast.type(burst);
  ASSERT_TRUE(settled(fast)) << fast.row(6) << "\n" << fast.row(19);
  // The letters after "12" are refused; give the last of them time to arrive.
  std::this_thread::sleep_for(std::chrono::milliseconds(200));
  EXPECT_EQ(fast.screen(true), slow.screen(true));
  EXPECT_EQ(fast.format("#{cursor_y},#{cursor_x}"), cursor_slow);
}

class EditingKeysE2E : public ::testing::TestWithParam<const char*> {};

TEST_P(EditingKeysE2E, EveryEditingKeyArrives) {
  TmuxSession::Options options;
  options.term = GetParam();
  TmuxSession s(options);
  ASSERT_TRUE(s.wait_for_text("Assuming That $  2,000"));
  // " 2,000" -> "40,105", then a Down / Ctrl+Home round trip in the rate and age fields.
  s.keys("Right Right Left DC Home");
  s.type("40");
  s.keys("End BSpace BSpace IC");
  ASSERT_TRUE(s.wait_for_text("Ins"));
  s.type("1");
  s.keys("C-Left C-Right");
  s.type("5");
  ASSERT_TRUE(s.wait_for_text("Assuming That $ 40,105"));
  s.keys("Down");
  s.type("3");
  s.keys("C-Home");
  s.type("8.0");
  s.type("30");
  ASSERT_TRUE(s.wait_for_text("$ **5,199,373.71")) << s.row(19);
  // The frames whole: runs of one glyph drawn in full, whatever the terminal type.
  std::string top = "          \u2554", inner = "          \u2551 \u250c";
  for (int i = 0; i < 58; ++i) top += "\u2550";
  for (int i = 0; i < 54; ++i) inner += "\u2500";
  const auto trimmed = [](std::string row) { return row.erase(row.find_last_not_of(' ') + 1); };
  EXPECT_EQ(trimmed(s.row(1)), top + "\u2557") << GetParam();
  EXPECT_EQ(trimmed(s.row(14)), inner + "\u2510 \u2551") << GetParam();
  // PgDn keeps the values of a whole pass.
  s.type("N");
  s.keys("PgDn");
  s.keys("PgDn");
  exit_from_final_choice(s);
}

INSTANTIATE_TEST_SUITE_P(Terms, EditingKeysE2E,
                         ::testing::Values("xterm-256color", "tmux-256color", "screen", "linux"),
                         [](const auto& info) {
                           std::string name = info.param;
                           for (char& c : name)
                             if (c == '-') c = '_';
                           return name;
                         });

}  // namespace
}  // namespace ira::e2e
