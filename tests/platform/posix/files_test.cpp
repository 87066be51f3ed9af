// PosixFiles and MonotonicClock on the real system.
#include <sys/inotify.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <limits>
#include <string>
#include <variant>
#include <vector>

#include <gtest/gtest.h>

#include "platform/posix/monotonic_clock.h"
#include "platform/posix/posix_files.h"
#include "temp_dir.h"

namespace ira::platform::posix {
namespace {

using testing::HangGuard;
using testing::TempDir;
using testing::write_file;

constexpr std::size_t kWhole = std::numeric_limits<std::size_t>::max();

std::string as_text(const ReadResult& result) {
  const auto& bytes = std::get<std::vector<std::uint8_t>>(result);
  return {bytes.begin(), bytes.end()};
}

TEST(PosixFiles, ReadsFilesAndRefusesWhatIsNoFile) {
  const HangGuard guard;
  TempDir dir;
  write_file(dir / "COLORS.MEM", std::string("C_SHADATT\0N", 11) + "\x80\xff");
  write_file(dir / "empty", "");
  ASSERT_EQ(mkdir((dir / "dir").c_str(), 0755), 0);
  ASSERT_EQ(mkfifo((dir / "fifo").c_str(), 0644), 0);  // no writer: a blocking open would hang

  struct Case {
    std::string name;
    bool exists;
    std::variant<std::string, int> expected;  // the bytes, or the error code
  };
  const std::vector<Case> cases = {
      {dir / "COLORS.MEM", true, std::string("C_SHADATT\0N", 11) + "\x80\xff"},
      {dir / "empty", true, std::string()},
      {dir / "missing", false, ENOENT},
      {dir / "missing-dir/COLORS.MEM", false, ENOENT},
      {dir / "dir", true, EISDIR},
      {dir / "fifo", true, ENXIO},
      {"/dev/null", true, ENXIO},
      {"/dev/zero", true, ENXIO},  // would never end if it were read
  };
  PosixFiles files;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(files.exists(c.name), c.exists);
    const ReadResult result = files.read_all(c.name, kWhole);
    if (const auto* bytes = std::get_if<std::string>(&c.expected)) {
      ASSERT_TRUE(std::holds_alternative<std::vector<std::uint8_t>>(result))
          << "error " << std::get<int>(result);
      EXPECT_EQ(as_text(result), *bytes);
    } else {
      ASSERT_TRUE(std::holds_alternative<int>(result));
      EXPECT_EQ(std::get<int>(result), std::get<int>(c.expected))
          << std::strerror(std::get<int>(result));
    }
  }
}

// What is no regular file is refused from its type alone, before any open: an
// open could have effects of its own (a device rewinds, a FIFO's writer goes on).
TEST(PosixFiles, WhatIsNoFileIsNeverOpened) {
  const HangGuard guard;
  TempDir dir;
  write_file(dir / "COLORS.MEM", "x");
  ASSERT_EQ(mkdir((dir / "dir").c_str(), 0755), 0);
  ASSERT_EQ(mkfifo((dir / "fifo").c_str(), 0644), 0);
  const int watch = inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
  ASSERT_GE(watch, 0);
  // Whether a read of the inotify descriptor finds an open event for `path`.
  const auto opened = [&](const std::string& path) {
    EXPECT_GE(inotify_add_watch(watch, path.c_str(), IN_OPEN), 0) << path;
    PosixFiles().read_all(path, kWhole);
    alignas(inotify_event) char events[4096];
    return read(watch, events, sizeof events) > 0;
  };
  EXPECT_TRUE(opened(dir / "COLORS.MEM"));  // the watch sees the open of a file
  EXPECT_FALSE(opened(dir / "dir"));
  EXPECT_FALSE(opened(dir / "fifo"));
  close(watch);
}

TEST(PosixFiles, ReadsALargeFileWhole) {
  TempDir dir;
  std::string noise(10 * 1024 * 1024 + 17, '\0');
  std::uint32_t state = 60;
  for (char& c : noise) c = static_cast<char>((state = state * 1664525u + 1013904223u) >> 24);
  write_file(dir / "noise", noise);
  PosixFiles files;
  const ReadResult result = files.read_all(dir / "noise", kWhole);
  ASSERT_TRUE(std::holds_alternative<std::vector<std::uint8_t>>(result));
  EXPECT_TRUE(as_text(result) == noise);
}

// A file of 100 GB (sparse: it takes no room) is read up to the limit, without
// allocating by its size; a limit of 0 reads nothing and still opens the file.
TEST(PosixFiles, ReadsUpToTheLimitWhateverTheFileClaims) {
  TempDir dir;
  const std::string path = dir / "huge";
  write_file(path, "ab");
  ASSERT_EQ(::truncate(path.c_str(), std::int64_t{100} << 30), 0) << std::strerror(errno);
  PosixFiles files;
  for (const std::size_t limit : {std::size_t{64} * 1024, std::size_t{100000}, std::size_t{1}}) {
    const ReadResult result = files.read_all(path, limit);
    ASSERT_TRUE(std::holds_alternative<std::vector<std::uint8_t>>(result)) << limit;
    const std::string text = as_text(result);
    EXPECT_EQ(text.size(), limit);
    EXPECT_EQ(text.substr(0, 2), std::string("ab").substr(0, limit)) << limit;
  }
  EXPECT_EQ(as_text(files.read_all(path, 0)), "");
}

TEST(PosixFiles, ReadsPastAReportedSizeOfZero) {
  // Files under /proc report a size of 0 and still have bytes.
  PosixFiles files;
  const ReadResult result = files.read_all("/proc/self/status", kWhole);
  ASSERT_TRUE(std::holds_alternative<std::vector<std::uint8_t>>(result));
  EXPECT_NE(as_text(result).find("Pid:"), std::string::npos);
}

TEST(MonotonicClock, IdleLetsAtLeastTheDurationPass) {
  MonotonicClock clock;
  const std::int64_t start = clock.now_cs();
  clock.idle(std::chrono::milliseconds(50));
  const std::int64_t after = clock.now_cs();
  // A sleep never ends early, and whole hundredths counted from the same start
  // differ by at least the 5 that passed.
  EXPECT_GE(after - start, 5);
  clock.idle(std::chrono::nanoseconds(-1));  // returns at once
  EXPECT_GE(clock.now_cs(), after);
}

}  // namespace
}  // namespace ira::platform::posix
