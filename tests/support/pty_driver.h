#pragma once

#include <sys/types.h>

#include <chrono>
#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <vector>

// Programs on pseudo-terminals of the tests' own: a forked child of the test
// itself, or a program run on one (or without any terminal) and read back.
namespace ira::testing {

// The pseudo-terminal's size: the program's 80 x 25.
constexpr int kPtyRows = 25;
constexpr int kPtyColumns = 80;

struct PtyChild {
  pid_t pid = -1;   // 0 in the child; -1 when no pty or process could be made
  int master = -1;  // the parent's side of the pty
};

// Forks a child whose standard input, output and error are a new pty of 80
// columns and `rows` rows. With `controlling` the pty is the child's controlling
// terminal, in a session of its own, as a terminal window gives a shell.
PtyChild fork_on_pty(bool controlling, unsigned short rows = kPtyRows);

// Forks a child on a new pty of `rows` rows that is not its controlling terminal,
// with standard error on /dev/null and TERM=xterm-256color, for tests of the
// terminal as a program meets it; the child goes on in the test and ends with _exit().
PtyChild fork_test_child_on_pty(unsigned short rows = kPtyRows);

// Reads what the child writes, so that it never blocks on output, until it has
// ended, keeping it in `written` when given; returns its wait status.
int drain_until_exit(const PtyChild& child, std::string* written = nullptr);

// A program on a new pseudo-terminal of 80 x 25 (its controlling terminal), with
// stderr on a pipe of its own, or without any terminal at all; SIGHUP ignored
// from the start when asked, as nohup does.
class PtyProgram {
 public:
  struct Options {
    bool with_terminal = true;
    bool ignore_hangup = false;
    std::vector<std::pair<std::string, std::string>> env;  // set in the child
  };
  // Starts `path` (no arguments) with the options.
  PtyProgram(const std::string& path, const Options& options);
  // Kills the program when it is still running.
  ~PtyProgram();
  PtyProgram(const PtyProgram&) = delete;
  PtyProgram& operator=(const PtyProgram&) = delete;

  int pid() const { return pid_; }
  // Everything written to the terminal (or to stdout without one) so far.
  const std::string& output() const { return output_; }
  // Everything written to standard error so far.
  const std::string& errors() const { return errors_; }
  // Types the bytes at the terminal.
  void type(const std::string& bytes) const;
  // The terminal goes away: its other side is closed.
  void close_terminal();
  // Reads until `ready` holds or the limit passes (a guard against hangs).
  bool wait_until(const std::function<bool()>& ready,
                  std::chrono::milliseconds limit = std::chrono::milliseconds(10000));
  // Reads until the output holds `text`.
  bool wait_for_output(const std::string& text);
  // The wait status once the program has ended.
  std::optional<int> wait_for_exit(
      std::chrono::milliseconds limit = std::chrono::milliseconds(10000));

 private:
  void pump();

  pid_t pid_ = -1;
  int master_ = -1;
  int err_ = -1;
  std::string output_;
  std::string errors_;
  std::optional<int> status_;
};

}  // namespace ira::testing
