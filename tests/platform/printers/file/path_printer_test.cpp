// The path printer on real files, pipes and devices, and the parallel-port status;
// the stream printer on a pipe.
#include "platform/printers/file/path_printer.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include <gtest/gtest.h>

#include "platform/printers/file/lp_status.h"
#include "platform/printers/file/stream_printer.h"
#include "temp_dir.h"

namespace ira::platform::printers {
namespace {

using testing::HangGuard;
using testing::read_file;
using testing::TempDir;
using Status = PrinterWrite::Status;

// Only a view: the text must outlive the call. A temporary string passed inside a `write` call
// qualifies, as it lives to the end of the full expression.
std::span<const std::uint8_t> bytes_of(std::string_view text) {
  return {reinterpret_cast<const std::uint8_t*>(text.data()), text.size()};
}

// The read end of a named pipe, opened without waiting for a writer.
class FifoReader {
 public:
  // With O_NONBLOCK, opening a pipe for reading succeeds at once even without a writer; a plain
  // open would wait for one.
  explicit FifoReader(const std::string& path)
      : fd_(open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC)) {}
  ~FifoReader() { close(); }
  void close() {
    // Setting the descriptor to -1 makes a second call harmless, which matters because the
    // destructor calls this again after an explicit close.
    if (fd_ >= 0) ::close(fd_);
    fd_ = -1;
  }
  bool ok() const { return fd_ >= 0; }
  // Everything in the pipe now; `eof` tells whether every writer has gone.
  std::string drain(bool* eof = nullptr) {
    std::string got;
    char buffer[4096];
    for (;;) {
      const ssize_t n = read(fd_, buffer, sizeof buffer);
      if (n > 0) {
        got.append(buffer, static_cast<std::size_t>(n));
        continue;
      }
      // A read of 0 means that no writer has the pipe open. An empty pipe that still has a writer
      // gives -1 instead, and that is how the tests tell "nothing yet" from "closed".
      if (eof != nullptr) *eof = n == 0;
      return got;
    }
  }

 private:
  // Owned by this object; -1 once closed or if the open failed.
  int fd_;
};

TEST(PathPrinter, MissingFileIsReadyAndCreatedByTheFirstWriteNotByTheQuery) {
  TempDir dir;
  const std::string path = dir / "report.txt";
  {
    // Fixes the mask so that the permissions expected below, 0644, do not depend on the shell the
    // test was started from.
    const mode_t old_umask = umask(022);
    PathPrinter printer(path);
    EXPECT_EQ(printer.status(), 0x90);
    EXPECT_FALSE(std::filesystem::exists(path)) << "a status query creates nothing";
    printer.begin_job();
    for (std::string_view part : {"\r\n\r\n", "    At Age 25", "\f\r"}) {
      const PrinterWrite result = printer.write(bytes_of(part));
      EXPECT_EQ(result.status, Status::kOk);
      EXPECT_EQ(result.written, part.size());
    }
    EXPECT_TRUE(printer.end_job());
    // Put back before the next fatal check, which could otherwise leave the test with the changed
    // mask still in force.
    umask(old_umask);
    ASSERT_TRUE(std::filesystem::is_regular_file(path));
    EXPECT_EQ(std::filesystem::status(path).permissions() & std::filesystem::perms::all,
              std::filesystem::perms(0644));
  }
  PathPrinter again(path);  // a second run adds to what is there
  // A write outside a job works as well, and it appends to what the file holds.
  EXPECT_EQ(again.write(bytes_of("next")).written, 4u);
  EXPECT_EQ(read_file(path), "\r\n\r\n    At Age 25\f\rnext");
}

TEST(PathPrinter, FileMovedAwayDuringAJobFailsItAndTheRetryWritesItWholeAtThePath) {
  TempDir dir;
  const std::string path = dir / "report.txt";
  const std::string moved = dir / "report.old";
  PathPrinter printer(path);
  // The first job: ended while its file is still at the path.
  ASSERT_EQ(printer.status(), 0x90);
  printer.begin_job();
  ASSERT_EQ(printer.write(bytes_of("first\f\r")).status, Status::kOk);
  EXPECT_TRUE(printer.end_job());

  // The second job starts in the same file, which is moved away before the end.
  ASSERT_EQ(printer.status(), 0x90);
  printer.begin_job();
  ASSERT_EQ(printer.write(bytes_of("second, ")).status, Status::kOk);
  // An open descriptor follows the file and not its name, so the next write still succeeds and
  // goes into the moved file. Only the end of the job can notice that nothing is at the path any
  // more.
  std::filesystem::rename(path, moved);
  ASSERT_EQ(printer.write(bytes_of("whole\f\r")).status, Status::kOk);
  EXPECT_FALSE(printer.end_job()) << "a job in a file no longer at the path is not printed";
  EXPECT_EQ(printer.not_ready_reason(), "the file the report went into is no longer " + path +
                                            " (removed or renamed meanwhile)");
  EXPECT_FALSE(std::filesystem::exists(path));
  // Calling `end_job` again is the retry. No bytes are handed over a second time, so the printer
  // must have kept the whole job to write it anew at the path.
  EXPECT_TRUE(printer.end_job()) << "the retry";
  EXPECT_EQ(read_file(path), "second, whole\f\r");
  // The moved file keeps its copy of the second job; the retry adds the job at the path and takes
  // nothing away here.
  EXPECT_EQ(read_file(moved), "first\f\rsecond, whole\f\r");

  // A file removed between jobs is simply made again by the next one.
  std::filesystem::remove(path);
  ASSERT_EQ(printer.status(), 0x90);
  printer.begin_job();
  ASSERT_EQ(printer.write(bytes_of("third\f\r")).status, Status::kOk);
  EXPECT_TRUE(printer.end_job());
  EXPECT_EQ(read_file(path), "third\f\r");
}

TEST(PathPrinter, FileSizeLimitFailsTheWriteAndTheRestGoesOnceItIsLifted) {
  TempDir dir;
  const std::string path = dir / "report.txt";
  rlimit old{};
  ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &old), 0);
  rlimit small = old;
  // Only the soft limit is lowered, so the process may raise it again without privileges.
  small.rlim_cur = 1024;
  ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
  PathPrinter printer(path);
  const std::string report(3000, 'x');
  printer.begin_job();
  // Without the printer's care SIGXFSZ would end this test program here.
  PrinterWrite first = printer.write(bytes_of(report));
  // Read straight after the write, and the limit is lifted before anything is reported, since it
  // applies to every file this process writes.
  const int error = printer.last_error();
  ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &old), 0);
  EXPECT_EQ(first.status, Status::kFailed);
  EXPECT_EQ(first.written, 1024u);
  EXPECT_EQ(error, EFBIG);
  EXPECT_EQ(printer.not_ready_reason(), "writing to " + path + " failed: File too large");
  // The caller goes on from the count of bytes accepted: 3000 - 1024 = 1976 remain.
  const PrinterWrite rest = printer.write(bytes_of(report).subspan(first.written));
  EXPECT_EQ(rest.status, Status::kOk);
  EXPECT_TRUE(printer.end_job());
  EXPECT_EQ(read_file(path), report);
}

TEST(PathPrinter, LockHeldByAnotherHoldsTheJobBackAndTheJobHoldsItToItsEnd) {
  TempDir dir;
  const std::string path = dir / "report.txt";
  testing::write_file(path, "");
  const std::string reason = "another process holds the lock on " + path;
  // Another open of the file, as another program has it: its lock is not ours.
  const auto other_may_lock = [&] {
    const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
    const bool free = flock(fd, LOCK_EX | LOCK_NB) == 0;
    close(fd);
    return free;
  };
  const int other = open(path.c_str(), O_RDONLY | O_CLOEXEC);
  ASSERT_EQ(flock(other, LOCK_EX), 0);
  PathPrinter printer(path);
  // Busy, 0x10, is told apart from the 0x08 of a path that cannot be opened: a lock can be waited
  // for.
  EXPECT_EQ(printer.status(), 0x10) << "busy";
  EXPECT_EQ(printer.not_ready_reason(), reason);
  printer.begin_job();
  const PrinterWrite held = printer.write(bytes_of("At Age 31\r\n"));
  // `kAgain` with 0 bytes written asks the caller to offer the same bytes again, which the write
  // after the lock's release does.
  EXPECT_EQ(held.status, Status::kAgain) << "waited for as a printer that takes nothing";
  EXPECT_EQ(held.written, 0u);
  EXPECT_EQ(printer.not_ready_reason(), reason);

  // Closing the only descriptor of that open releases its lock.
  close(other);
  EXPECT_EQ(printer.write(bytes_of("At Age 31\r\n")).status, Status::kOk);
  EXPECT_FALSE(other_may_lock()) << "the job holds the lock between its writes";
  EXPECT_EQ(printer.write(bytes_of("\f\r")).status, Status::kOk);
  EXPECT_TRUE(printer.end_job());
  EXPECT_TRUE(other_may_lock()) << "the end of the job gives the lock back";
  EXPECT_EQ(read_file(path), "At Age 31\r\n\f\r");
}

TEST(PathPrinter, JobGivenUpAfterAFailureIsTakenBackFromTheFileWhereItCanBe) {
  struct Case {
    const char* what;
    std::string theirs;  // what another program adds after the failure, without a lock
    std::string remark;  // how the reason ends
  };
  // The two cases differ in whether the printer's bytes are still the last in the file. Cutting
  // the file back is possible only then, as otherwise the other program's text would go with them.
  const std::vector<Case> cases = {
      {"alone in the file", "", "; what was written of it has been taken back"},
      {"another program wrote after it", "theirs",
       " stay there, as another program has written to it since"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TempDir dir;
    const std::string path = dir / "report.txt";
    testing::write_file(path, "earlier\n");
    rlimit old{};
    ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &old), 0);
    rlimit small = old;
    small.rlim_cur = 1024;
    PathPrinter printer(path);
    printer.begin_job();
    // Lowered just for this one write, after the file has its earlier content.
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
    const PrinterWrite failed = printer.write(bytes_of(std::string(3000, 'x')));
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &old), 0);
    ASSERT_EQ(failed.status, Status::kFailed);
    // The limit counts the whole file: "earlier\n" takes 8 of the 1024 bytes, which leaves 1016.
    ASSERT_EQ(failed.written, 1016u);
    if (!c.theirs.empty()) {
      // Opened for appending and without asking for the lock, so the text lands directly behind
      // the part that was written.
      const int fd = open(path.c_str(), O_WRONLY | O_APPEND | O_CLOEXEC);
      ASSERT_EQ(write(fd, c.theirs.data(), c.theirs.size()), static_cast<ssize_t>(c.theirs.size()));
      close(fd);
    }
    printer.abandon_job();
    // The reason keeps the original failure at its front and adds at its end what became of the
    // partial job.
    const std::string reason = printer.not_ready_reason();
    EXPECT_TRUE(reason.starts_with("writing to " + path + " failed: File too large")) << reason;
    EXPECT_TRUE(reason.ends_with(c.remark)) << reason;
    EXPECT_EQ(read_file(path),
              c.theirs.empty() ? "earlier\n" : "earlier\n" + std::string(1016, 'x') + c.theirs);
  }
}

TEST(PathPrinter, PipeReaderSeesTheEndOfEachJob) {
  const HangGuard guard;
  TempDir dir;
  const std::string path = dir / "fifo";
  ASSERT_EQ(mkfifo(path.c_str(), 0644), 0);
  FifoReader reader(path);
  PathPrinter printer(path);
  for (const std::string_view report : {"first\f\r", "second\f\r"}) {
    SCOPED_TRACE(report);
    // The end of the previous job closed the pipe, so the second round also shows that it is
    // opened again.
    ASSERT_EQ(printer.status(), 0x90);
    printer.begin_job();
    ASSERT_EQ(printer.write(bytes_of(report)).status, Status::kOk);
    // Starts as the opposite of what is expected, so that an unset flag would be noticed.
    bool eof = true;
    EXPECT_EQ(reader.drain(&eof), report);
    EXPECT_FALSE(eof) << "the pipe is open for the whole job";
    EXPECT_TRUE(printer.end_job());
    EXPECT_EQ(reader.drain(&eof), "");
    EXPECT_TRUE(eof) << "the end of the job closes the pipe";
  }
}

TEST(PathPrinter, FullDeviceIsReadyAndFailsEveryWrite) {
  PathPrinter printer("/dev/full");
  // The device opens without trouble and refuses data only when written to, so its status cannot
  // give the failure away.
  EXPECT_EQ(printer.status(), 0x90);
  for (int attempt = 0; attempt < 2; ++attempt) {  // a retry fails the same way
    const PrinterWrite result = printer.write(bytes_of("At Age 25"));
    EXPECT_EQ(result.status, Status::kFailed);
    EXPECT_EQ(result.written, 0u);
    EXPECT_EQ(printer.last_error(), ENOSPC);
  }
}

TEST(PathPrinter, WhatCannotBeOpenedForAppendingIsNotReady) {
  const HangGuard guard;  // a blocking open of the pipe would end the run here
  TempDir dir;
  ASSERT_EQ(mkfifo((dir / "fifo").c_str(), 0644), 0);
  ASSERT_EQ(mkdir((dir / "dir").c_str(), 0755), 0);
  struct Case {
    std::string path;
    int error;
  };
  // Opening a pipe for writing without blocking fails with ENXIO while nobody reads it. A
  // directory cannot be opened for writing, and a missing directory is reported and not created.
  const std::vector<Case> cases = {
      {dir / "fifo", ENXIO},  // nobody reads it
      {dir / "dir", EISDIR},
      {dir / "missing-dir/report.txt", ENOENT},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path);
    PathPrinter printer(c.path);
    // The query finds the same error that the write below would meet, so the user can be told
    // before a report starts.
    EXPECT_EQ(printer.status(), 0x08);
    EXPECT_EQ(printer.last_error(), c.error);
    const PrinterWrite result = printer.write(bytes_of("x"));
    EXPECT_EQ(result.status, Status::kFailed);
    EXPECT_EQ(result.written, 0u);
  }
  EXPECT_FALSE(std::filesystem::exists(dir / "missing-dir"));
}

TEST(PathPrinter, PipeWithAReaderGetsTheBytesAndItsLossIsAFailure) {
  const HangGuard guard;
  // The default action: the printer itself must keep SIGPIPE from killing us.
  ASSERT_NE(signal(SIGPIPE, SIG_DFL), SIG_ERR);
  TempDir dir;
  const std::string path = dir / "fifo";
  ASSERT_EQ(mkfifo(path.c_str(), 0644), 0);
  FifoReader reader(path);
  ASSERT_TRUE(reader.ok());

  PathPrinter printer(path);
  EXPECT_EQ(printer.status(), 0x90);
  // Asked twice on purpose: if a query opened the pipe and closed it again, the reader would see
  // the end of its input before any report.
  EXPECT_EQ(printer.status(), 0x90);
  bool eof = true;
  EXPECT_EQ(reader.drain(&eof), "");
  EXPECT_FALSE(eof) << "the status queries must not close the pipe under the reader";
  EXPECT_EQ(printer.write(bytes_of("Your IRA at Age 60\r\n")).status, Status::kOk);
  EXPECT_EQ(reader.drain(), "Your IRA at Age 60\r\n");

  // With the last reader gone, a write fails with EPIPE and also raises SIGPIPE, whose default
  // action ends the process.
  reader.close();
  const PrinterWrite lost = printer.write(bytes_of("more"));
  EXPECT_EQ(lost.status, Status::kFailed);
  EXPECT_EQ(printer.last_error(), EPIPE);
  sigset_t pending, mask;
  sigpending(&pending);
  pthread_sigmask(SIG_SETMASK, nullptr, &mask);
  // Blocking the signal is not enough. If it were left pending, it would strike as soon as the
  // mask was restored, so it has to be consumed first.
  EXPECT_FALSE(sigismember(&pending, SIGPIPE));
  EXPECT_FALSE(sigismember(&mask, SIGPIPE)) << "the signal mask is given back";
  EXPECT_EQ(printer.status(), 0x08) << "no reader any more";
}

// Whether SIGPIPE is blocked in this thread now.
bool sigpipe_blocked() {
  sigset_t mask;
  // With a null new set the call changes nothing and only reports the current mask; the first
  // argument is then ignored.
  pthread_sigmask(SIG_SETMASK, nullptr, &mask);
  return sigismember(&mask, SIGPIPE) == 1;
}

TEST(PathPrinter, AJobGuardsSigpipeOnceForAllItsWrites) {
  const HangGuard guard;
  ASSERT_NE(signal(SIGPIPE, SIG_DFL), SIG_ERR);
  TempDir dir;
  const std::string path = dir / "fifo";
  ASSERT_EQ(mkfifo(path.c_str(), 0644), 0);
  FifoReader reader(path);
  PathPrinter printer(path);
  ASSERT_EQ(printer.status(), 0x90);

  printer.begin_job();
  // The block lasts from `begin_job` to `end_job`, so the writes between them need not change the
  // mask each time.
  EXPECT_TRUE(sigpipe_blocked()) << "the job's writes share one guard";
  EXPECT_EQ(printer.write(bytes_of("At Age 31\r\n")).status, Status::kOk);
  EXPECT_TRUE(sigpipe_blocked());
  reader.close();
  // The failure does not end the job: the guard stays until `end_job`, which is also where the
  // pending signal must be gone.
  EXPECT_EQ(printer.write(bytes_of("At Age 32\r\n")).status, Status::kFailed);
  EXPECT_EQ(printer.last_error(), EPIPE);
  EXPECT_TRUE(printer.end_job());
  // The signal the lost reader raised is gone, and the mask is as it was.
  sigset_t pending;
  sigpending(&pending);
  EXPECT_FALSE(sigismember(&pending, SIGPIPE));
  EXPECT_FALSE(sigpipe_blocked());
}

TEST(StreamPrinter, AJobGuardsSigpipeOnceForAllItsWrites) {
  const HangGuard guard;
  ASSERT_NE(signal(SIGPIPE, SIG_DFL), SIG_ERR);
  int ends[2];
  ASSERT_EQ(pipe2(ends, O_CLOEXEC), 0);
  // This printer is given a descriptor that is already open, so there is no path to query or
  // reopen. The test closes the descriptor itself at the end.
  StreamPrinter printer(ends[1]);

  // A lone write guards itself and gives the mask back.
  EXPECT_EQ(printer.write(bytes_of("total\n")).status, Status::kOk);
  EXPECT_FALSE(sigpipe_blocked());
  printer.begin_job();
  EXPECT_TRUE(sigpipe_blocked()) << "the job's writes share one guard";
  EXPECT_EQ(printer.write(bytes_of("At Age 31\r\n")).status, Status::kOk);
  EXPECT_TRUE(sigpipe_blocked()) << "a write in a job leaves the job's guard in place";
  char got[64];
  // Both writes arrive in one read: 6 bytes of "total\n" and 11 of "At Age 31\r\n".
  EXPECT_EQ(read(ends[0], got, sizeof got), 17);
  // The only read end, so the next write finds a pipe without a reader.
  close(ends[0]);
  EXPECT_EQ(printer.write(bytes_of("At Age 32\r\n")).status, Status::kFailed);
  EXPECT_EQ(printer.last_error(), EPIPE);
  EXPECT_TRUE(printer.end_job());
  // The signal the lost reader raised is gone, and the mask is as it was.
  sigset_t pending;
  sigpending(&pending);
  EXPECT_FALSE(sigismember(&pending, SIGPIPE));
  EXPECT_FALSE(sigpipe_blocked());
  close(ends[1]);
}

TEST(PathPrinter, ReaderLeavingBetweenQueriesMakesThePipeNotReady) {
  const HangGuard guard;
  TempDir dir;
  const std::string path = dir / "fifo";
  ASSERT_EQ(mkfifo(path.c_str(), 0644), 0);
  PathPrinter printer(path);
  {
    // The braces end the reader's life, and its destructor closes the read end before the next
    // query.
    FifoReader reader(path);
    EXPECT_EQ(printer.status(), 0x90);
  }
  // The earlier query found the pipe ready, so that answer must not be remembered: each query
  // looks for a reader anew.
  EXPECT_EQ(printer.status(), 0x08);
  FifoReader back(path);
  EXPECT_EQ(printer.status(), 0x90);
}

TEST(PathPrinter, FullPipeTakesPartOfAWriteAndTheRestLater) {
  const HangGuard guard;
  TempDir dir;
  const std::string path = dir / "fifo";
  ASSERT_EQ(mkfifo(path.c_str(), 0644), 0);
  FifoReader reader(path);
  PathPrinter printer(path);
  ASSERT_EQ(printer.status(), 0x90);

  std::string report(1 << 20, '\0');  // far more than a pipe holds
  // The second term shifts the pattern every 251 bytes. With i * 7 alone it would repeat every 256
  // bytes, and a lost or doubled block of that size could go unnoticed.
  for (std::size_t i = 0; i < report.size(); ++i) report[i] = static_cast<char>(i * 7 + i / 251);
  const auto all = bytes_of(report);
  const PrinterWrite first = printer.write(all);
  // `written` counts what the pipe took before it was full, and `kAgain` says that the rest is
  // still to be offered.
  EXPECT_EQ(first.status, Status::kAgain);
  EXPECT_GT(first.written, 0u);
  EXPECT_LT(first.written, report.size());
  EXPECT_EQ(printer.write(all.subspan(first.written)).written, 0u) << "the pipe is still full";

  // The reader takes what is there; the writes resume where they stopped.
  std::string received;
  std::size_t sent = first.written;
  // Draining comes first in each round, because a write to the full pipe would make no progress. A
  // round may again end in `kAgain`; only `kFailed` stops the loop.
  while (sent < report.size()) {
    received += reader.drain();
    const PrinterWrite next = printer.write(all.subspan(sent));
    ASSERT_NE(next.status, Status::kFailed);
    sent += next.written;
  }
  // The last write may have left bytes in the pipe after the final drain of the loop.
  received += reader.drain();
  EXPECT_EQ(received.size(), report.size());
  EXPECT_TRUE(received == report) << "every byte once, in order";
}

TEST(LpStatus, TurnsThePortStatusIntoThePcByte) {
  struct Case {
    int lp;  // the port's status register as LPGETSTATUS gives it
    std::uint8_t pc;
    const char* meaning;
  };
  // Each expected byte is the port's value with its low three bits cleared and the bits 0x40 and
  // 0x08 inverted. For example 0xDF becomes 0xD8 and then 0x90, and 0x00 becomes 0x48. The results
  // 0x90 and 0x10 are the ready and busy values that the path printer reports too.
  const std::vector<Case> cases = {
      {0xD8, 0x90, "not busy, selected, no error: ready"},
      {0xDF, 0x90, "the low bits are no status lines"},
      {0x58, 0x10, "busy"},
      {0x98, 0xD0, "acknowledge pulse"},
      {0xF0, 0xB8, "out of paper, with the error line low"},
      {0xD0, 0x98, "error line low"},
      {0xC8, 0x80, "off line"},
      {0x00, 0x48, "nothing driven: busy, acknowledge, error"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(pc_status_from_lp(c.lp), c.pc) << std::hex << "port 0x" << c.lp << ": " << c.meaning;
  }
}

}  // namespace
}  // namespace ira::platform::printers
