// The README's picture of the screen is made again from the running program by
// doc/make-screenshot.sh.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "e2e_support.h"
#include "run_program.h"

namespace ira::e2e {
namespace {

using testing::read_file;

// Big-endian 32-bit number at `at`.
unsigned be32(const std::string& bytes, std::size_t at) {
  unsigned value = 0;
  for (std::size_t i = at; i < at + 4; ++i)
    value = value << 8 | static_cast<unsigned char>(bytes[i]);
  return value;
}

TEST(ScreenshotE2E, ScriptDrawsTheRunningProgramAsAPng) {
  if (run("/usr/bin/python3 -c 'import PIL' 2>&1; echo $?") != "0\n" ||
      !std::filesystem::exists("/usr/share/fonts/truetype/dejavu/DejaVuSansMono.ttf")) {
    const char* why =
        "python3-pil is not installed (apt-get install python3-pil fonts-dejavu-core)";
    if (in_ci()) FAIL() << why;
    GTEST_SKIP() << why;
  }
  TempDir dir;
  const std::string png = dir / "screen.png";
  const ProgramResult r =
      run_program(std::string(IRA60_SOURCE_DIR) + "/doc/make-screenshot.sh", {IRA60_BINARY, png});
  ASSERT_EQ(r.status, 0) << r.err;
  const std::string bytes = read_file(png);
  ASSERT_GT(bytes.size(), 24u);
  EXPECT_EQ(bytes.substr(0, 8), "\x89PNG\r\n\x1a\n");
  // 80 x 25 cells of DejaVu Sans Mono at 16 pixels: 10 x 19 each.
  EXPECT_EQ(be32(bytes, 16), 800u);
  EXPECT_EQ(be32(bytes, 20), 475u);
  // The blue of the screen and the brown of the fields are there: not a blank image.
  const std::string colours =
      run("/usr/bin/python3 -c 'import sys; from PIL import Image; "
          "c = {p for _, p in Image.open(sys.argv[1]).getcolors(100000)}; "
          "print((0, 0, 175) in c, (135, 95, 0) in c)' " +
          quote(png));
  EXPECT_EQ(colours, "True True\n");
}

}  // namespace
}  // namespace ira::e2e
