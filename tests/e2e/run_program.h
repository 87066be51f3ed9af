#pragma once

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <map>
#include <string>
#include <vector>

#include "e2e_support.h"
#include "temp_dir.h"

namespace ira::e2e {

// What a program wrote and how it ended.
struct ProgramResult {
  std::string out;
  std::string err;
  int status = -1;  // exit status; 128 + the signal when one ended it
  int signal = 0;   // the signal that ended it; 0 when it exited, whatever its status
};

// Runs `program` with the arguments and extra environment, standard input from
// /dev/null and standard output to `stdout_path` (a fresh file when empty), or,
// when `reader` names a command (`{"head", "-1"}`), into a pipe that command
// reads (a pipe of 4096 bytes), whose output is then `out`. The status is the program's own: a
// signal that ended it is told apart from an exit with the same number.
inline ProgramResult run_program(const std::string& program, const std::vector<std::string>& args,
                                 const std::map<std::string, std::string>& env = {},
                                 const std::string& stdout_path = {},
                                 const std::vector<std::string>& reader = {}) {
  testing::TempDir dir;
  const std::string out = stdout_path.empty() ? dir / "out" : stdout_path;
  const std::string err = dir / "err";
  // env runs the program in its own process, so the wait status is the program's.
  std::vector<std::string> words = {"env"};
  for (const auto& [k, v] : env) words.push_back(k + "=" + v);
  words.push_back(program);
  words.insert(words.end(), args.begin(), args.end());
  const auto start = [](const std::vector<std::string>& argv, int in, int to, int error) {
    std::vector<char*> pointers;
    for (const std::string& w : argv) pointers.push_back(const_cast<char*>(w.c_str()));
    pointers.push_back(nullptr);
    const pid_t pid = ::fork();
    if (pid == 0) {
      ::dup2(in, STDIN_FILENO);
      ::dup2(to, STDOUT_FILENO);
      ::dup2(error, STDERR_FILENO);
      ::execvp(pointers[0], pointers.data());
      ::_exit(127);
    }
    return pid;
  };
  const int null_in = ::open("/dev/null", O_RDONLY | O_CLOEXEC);
  const int out_fd = ::open(out.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  const int err_fd = ::open(err.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  int ends[2] = {-1, -1};
  pid_t reading = -1;
  if (!reader.empty() && ::pipe2(ends, O_CLOEXEC) == 0) {
    // The smallest pipe, so that a long output is still being written when a
    // reader that wants only its start has gone.
    ::fcntl(ends[1], F_SETPIPE_SZ, 4096);
    reading = start(reader, ends[0], out_fd, err_fd);
  }
  const pid_t running = start(words, null_in, reader.empty() ? out_fd : ends[1], err_fd);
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
  if (stdout_path.empty()) result.out = testing::read_file(out);
  result.err = testing::read_file(err);
  return result;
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

}  // namespace ira::e2e
