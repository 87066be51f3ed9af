#pragma once

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <map>
#include <string>
#include <vector>

#include "shell_text.h"
#include "temp_dir.h"

namespace ira::testing {

// What a program wrote and how it ended.
struct ProgramResult {
  std::string out;
  std::string err;
  int status = -1;  // exit status; 128 + the signal when one ended it
  int signal = 0;   // the signal that ended it; 0 when it exited, whatever its status
};

// Where a run's standard output goes, and what else its process gets.
struct RunOptions {
  std::map<std::string, std::string> env;  // added to the test's environment
  std::string stdout_path;                 // this file; a fresh one, read into `out`, when empty
  std::vector<std::string> reader;         // or a pipe this command reads (`{"head", "-1"}`)
  bool reader_gone = false;                // or a pipe whose reader has already closed
};

// Starts `argv` (looked for on PATH) with the given standard input, output and
// error; its process id, or -1.
inline pid_t start_process(const std::vector<std::string>& argv, int in, int out, int error) {
  std::vector<char*> pointers;
  for (const std::string& w : argv) pointers.push_back(const_cast<char*>(w.c_str()));
  pointers.push_back(nullptr);
  const pid_t pid = ::fork();
  if (pid == 0) {
    ::dup2(in, STDIN_FILENO);
    ::dup2(out, STDOUT_FILENO);
    ::dup2(error, STDERR_FILENO);
    ::execvp(pointers[0], pointers.data());
    ::_exit(127);
  }
  return pid;
}

// Runs `program` with the arguments, standard input from /dev/null and standard
// output where `options` says; with a reader, a pipe of 4096 bytes, whose reader's
// output is then `out`. The status is the program's own: a signal that ended it is
// told apart from an exit with the same number.
inline ProgramResult run_program(const std::string& program, const std::vector<std::string>& args,
                                 const RunOptions& options) {
  TempDir dir;
  const std::string out = options.stdout_path.empty() ? dir / "out" : options.stdout_path;
  const std::string err = dir / "err";
  // env runs the program in its own process, so the wait status is the program's.
  std::vector<std::string> words = {"env"};
  for (const auto& [k, v] : options.env) words.push_back(k + "=" + v);
  words.push_back(program);
  words.insert(words.end(), args.begin(), args.end());
  const int null_in = ::open("/dev/null", O_RDONLY | O_CLOEXEC);
  const int out_fd = ::open(out.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  const int err_fd = ::open(err.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  const bool piped = !options.reader.empty() || options.reader_gone;
  int ends[2] = {-1, -1};
  pid_t reading = -1;
  if (piped && ::pipe2(ends, O_CLOEXEC) == 0) {
    if (options.reader_gone) {
      ::close(ends[0]);
      ends[0] = -1;
    } else {
      // The smallest pipe, so that a long output is still being written when a
      // reader that wants only its start has gone.
      ::fcntl(ends[1], F_SETPIPE_SZ, 4096);
      reading = start_process(options.reader, ends[0], out_fd, err_fd);
    }
  }
  const pid_t running = start_process(words, null_in, piped ? ends[1] : out_fd, err_fd);
  for (const int fd : {null_in, out_fd, err_fd, ends[0], ends[1]})
    if (fd >= 0) ::close(fd);
  int raw = 0;
  if (running < 0 || ::waitpid(running, &raw, 0) != running) raw = -1;
  if (reading > 0) ::waitpid(reading, nullptr, 0);
  ProgramResult result;
  if (raw != -1 && WIFSIGNALED(raw)) result.signal = WTERMSIG(raw);
  result.status = raw == -1          ? -1
                  : WIFEXITED(raw)   ? WEXITSTATUS(raw)
                  : WIFSIGNALED(raw) ? 128 + WTERMSIG(raw)
                                     : -1;
  if (options.stdout_path.empty()) result.out = read_file(out);
  result.err = read_file(err);
  return result;
}

// Runs `program` with the arguments and extra environment, standard output to
// `stdout_path` (a fresh file when empty) or, when `reader` names a command, into
// a pipe that command reads.
inline ProgramResult run_program(const std::string& program, const std::vector<std::string>& args,
                                 const std::map<std::string, std::string>& env = {},
                                 const std::string& stdout_path = {},
                                 const std::vector<std::string>& reader = {}) {
  return run_program(program, args, RunOptions{env, stdout_path, reader});
}

// True in CI, where a test that cannot run is a failure rather than a skip.
inline bool in_ci() {
  const char* ci = std::getenv("CI");
  return ci != nullptr && std::string(ci) == "true";
}

// The arguments as one line, for test names and failure messages.
inline std::string joined(const std::vector<std::string>& args) {
  std::string line;
  for (const std::string& a : args) line += (line.empty() ? "" : " ") + quote(a);
  return line;
}

}  // namespace ira::testing
