// Signals that end the real binary give the terminal back, whatever it was doing.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <fstream>
#include <optional>
#include <ostream>
#include <string>
#include <utility>
#include <vector>

#include "e2e_support.h"
#include "tmux_session.h"

namespace ira::e2e {
namespace {

enum class State {
  kKeyWait,     // the contribution edit waits for a key
  kBoxOpening,  // P with a printer that is not there: the readiness box explodes open
  kBoxClosing,  // a key closes the readiness box, which implodes before it shows again
  kPrinting,    // the printer takes no more bytes: the report waits in its write
};

const char* state_name(State state) {
  switch (state) {
    case State::kKeyWait:
      return "KeyWait";
    case State::kBoxOpening:
      return "BoxOpening";
    case State::kBoxClosing:
      return "BoxClosing";
    case State::kPrinting:
      return "Printing";
  }
  return "?";
}

struct SignalCase {
  int signal;
  const char* signal_name;
  State state;
};

void PrintTo(const SignalCase& c, std::ostream* out) {
  *out << c.signal_name << " while " << state_name(c.state);
}

// True when the process is stopped.
bool stopped(int pid) {
  std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
  std::string line;
  std::getline(stat, line);
  const auto end = line.rfind(')');
  return end != std::string::npos && end + 2 < line.size() && line[end + 2] == 'T';
}

// The readiness box has begun to explode over the result screen and is not open
// yet: its middle row has wiped "Yearly" on row 11, its frame is not on row 8.
bool box_opening(const TmuxSession& s) {
  const auto rows = s.screen();
  return rows.size() > 11 && !contains(rows[11], "Yearly") && !contains(rows[8], "┌");
}

// Chooses P until the process can be stopped while the readiness box opens (a
// tenth of a second), and leaves it stopped there. False when that never worked.
bool stop_while_box_opens(const TmuxSession& s, int pid) {
  for (int attempt = 0; attempt < 10; ++attempt) {
    s.type("p");
    if (s.wait_until([&] { return box_opening(s); }, std::chrono::seconds(3))) {
      ::kill(pid, SIGSTOP);
      if (s.wait_until([&] { return stopped(pid); }) && box_opening(s)) return true;
      ::kill(pid, SIGCONT);
    }
    // Missed it: give up at the box, and choose P again from a new pass.
    if (!s.wait_for_text("Press a key...")) return false;
    s.keys("Escape");
    if (!s.wait_until([&] { return s.format("#{cursor_y}") == "6"; })) return false;
    s.keys("Enter Enter Enter");
    if (!s.wait_until([&] { return s.format("#{cursor_y}") == "23"; })) return false;
  }
  return false;
}

// A named pipe with a reader that never reads and a buffer already full, so that
// the program can open it (the printer is ready) and then never write a byte.
class FullPipe {
 public:
  explicit FullPipe(const std::string& path) {
    if (::mkfifo(path.c_str(), 0600) != 0) return;
    reader_ = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    const int writer = ::open(path.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
    if (reader_ < 0 || writer < 0) return;
    const std::vector<char> filler(4096, 'x');
    while (::write(writer, filler.data(), filler.size()) > 0) {
    }
    full_ = errno == EAGAIN;
    // Single bytes fill the last page that a block of 4096 no longer fits into.
    while (::write(writer, "x", 1) > 0) {
    }
    ::close(writer);
  }
  ~FullPipe() {
    if (reader_ >= 0) ::close(reader_);
  }
  FullPipe(const FullPipe&) = delete;
  FullPipe& operator=(const FullPipe&) = delete;

  bool full() const { return full_; }

 private:
  int reader_ = -1;
  bool full_ = false;
};

// True when the process has `path` open.
bool has_open(int pid, const std::string& path) {
  std::error_code ec;
  for (const auto& fd :
       std::filesystem::directory_iterator("/proc/" + std::to_string(pid) + "/fd", ec))
    if (std::filesystem::read_symlink(fd.path(), ec) == path) return true;
  return false;
}

class SignalsE2E : public ::testing::TestWithParam<SignalCase> {};

TEST_P(SignalsE2E, TerminalIsGivenBack) {
  const SignalCase c = GetParam();
  TempDir dir;
  const std::string pipe = dir / "printer";
  std::optional<FullPipe> full_pipe;
  if (c.state == State::kPrinting) {
    full_pipe.emplace(pipe);
    ASSERT_TRUE(full_pipe->full());
  }
  TmuxSession s(printer_options(c.state == State::kPrinting ? pipe : "/nonexistent-dir/x"));
  ASSERT_TRUE(s.wait_for_text("Assuming That $  2,000"));
  const int pid = s.pid();
  ASSERT_GT(pid, 0);
  ASSERT_EQ(s.format("#{alternate_on}"), "1");

  switch (c.state) {
    case State::kKeyWait:
      break;
    case State::kBoxOpening:
      ASSERT_TRUE(enter_worked_example(s));
      // Stopped in the middle of the animation; the signal waits for SIGCONT.
      ASSERT_TRUE(stop_while_box_opens(s, pid));
      break;
    case State::kBoxClosing:
      ASSERT_TRUE(enter_worked_example(s));
      s.type("p");
      ASSERT_TRUE(s.wait_for_text("Press a key..."));
      s.keys("Space");
      break;
    case State::kPrinting:
      ASSERT_TRUE(enter_worked_example(s));
      s.type("p");
      ASSERT_TRUE(s.wait_until([&] { return has_open(pid, pipe); }));
      // The report cannot end while the pipe stays full.
      EXPECT_FALSE(s.wait_for_text("Enter [E] to EXIT or [N]", std::chrono::milliseconds(300)));
      break;
  }
  ASSERT_EQ(::kill(pid, c.signal), 0);
  if (c.state == State::kBoxOpening) {
    ASSERT_EQ(::kill(pid, SIGCONT), 0);
  }
  expect_exit_and_restored(s, 128 + c.signal);
}

std::vector<SignalCase> signal_cases() {
  std::vector<SignalCase> cases;
  const std::pair<int, const char*> signals[] = {
      {SIGTERM, "SIGTERM"}, {SIGHUP, "SIGHUP"}, {SIGQUIT, "SIGQUIT"}, {SIGPIPE, "SIGPIPE"}};
  for (const auto& [signal, name] : signals)
    for (State state : {State::kKeyWait, State::kBoxOpening, State::kBoxClosing, State::kPrinting})
      cases.push_back({signal, name, state});
  return cases;
}

INSTANTIATE_TEST_SUITE_P(SignalAndState, SignalsE2E, ::testing::ValuesIn(signal_cases()),
                         [](const auto& info) {
                           return std::string(info.param.signal_name) + "_" +
                                  state_name(info.param.state);
                         });

}  // namespace
}  // namespace ira::e2e
