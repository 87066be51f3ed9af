// The README's chart and animated picture are made again from the real program by
// the scripts in doc/.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "e2e_support.h"
#include "run_program.h"

namespace ira::e2e {
namespace {

using testing::read_file;

const std::string kDoc = std::string(IRA60_SOURCE_DIR) + "/doc/";

// Why the pictures cannot be made here, or empty.
std::string missing_tools() {
  if (run("/usr/bin/python3 -c 'import PIL' 2>&1; echo $?") != "0\n")
    return "python3-pil is not installed";
  if (!std::filesystem::exists("/usr/share/fonts/truetype/dejavu/DejaVuSansMono.ttf"))
    return "fonts-dejavu-core is not installed";
  if (run("command -v script >/dev/null; echo $?") != "0\n") return "script is missing";
  if (run("/usr/bin/python3 -c 'import ctypes; ctypes.CDLL(\"libvterm.so.0\")' 2>&1; echo $?") !=
      "0\n")
    return "libvterm is not installed (libvterm-dev)";
  return {};
}

#define IRA60_REQUIRE_PICTURE_TOOLS()                          \
  if (const std::string why = missing_tools(); !why.empty()) { \
    GTEST_SKIP() << why;                                       \
  }

TEST(DocPicturesE2E, TheChartScriptMakesTheReadmesChart) {
  IRA60_REQUIRE_PICTURE_TOOLS();
  TempDir dir;
  const std::string png = dir / "chart.png";
  const ProgramResult r = run_program(kDoc + "make_chart.sh", {IRA60_BINARY, png});
  ASSERT_EQ(r.status, 0) << r.err;
  // The same drawing on the same fonts: the README shows what the program draws now.
  EXPECT_TRUE(read_file(png) == read_file(kDoc + "chart.png"))
      << "doc/chart.png is not what doc/make_chart.sh makes now";
}

TEST(DocPicturesE2E, TheAnimationScriptReplaysTheBoxAtItsOwnFrameTimes) {
  IRA60_REQUIRE_PICTURE_TOOLS();
  TempDir dir;
  const std::string png = dir / "box.png";
  const ProgramResult r = run_program(kDoc + "make_animation.sh", {IRA60_BINARY, png});
  ASSERT_EQ(r.status, 0) << r.err;
  // Frame count, the holds at both ends, and the box's frames one sixtieth of a
  // second apart (17 ms, or 34 ms where the terminal took two at once).
  const std::string check =
      "/usr/bin/python3 -c \"import sys\nfrom PIL import Image\n"
      "for path in sys.argv[1:]:\n"
      "  i = Image.open(path); d = []\n"
      "  for k in range(i.n_frames): i.seek(k); d.append(i.info['duration'])\n"
      "  fast = [x for x in d if 10 <= x <= 40]\n"
      "  print(i.format, i.size, i.n_frames >= 10, d[0] >= 500, d[-1] >= 1000, len(fast) >= 8)\" ";
  EXPECT_EQ(run(check + quote(png) + " " + quote(kDoc + "readiness_box.png")),
            "PNG (800, 475) True True True True\nPNG (800, 475) True True True True\n");
  for (const std::string& path : {png, kDoc + "readiness_box.png"})
    EXPECT_LT(std::filesystem::file_size(path), 300u * 1000) << path;
}

}  // namespace
}  // namespace ira::e2e
