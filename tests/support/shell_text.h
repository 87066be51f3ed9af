#pragma once

#include <sys/wait.h>

#include <cstdio>
#include <string>

// Running shell commands: the helpers the tmux session, the real terminals and
// the readers of printed documents share.
namespace ira::testing {

// What a command printed and how it ended.
struct CommandResult {
  int exit_code = -1;  // -1: it could not be started, did not exit, or was killed after its limit
  std::string output;
};

// Runs a shell command; what it printed on standard output and its exit code.
inline CommandResult run_shell(const std::string& command) {
  CommandResult result;
  if (FILE* p = ::popen(command.c_str(), "r")) {
    char buf[4096];
    std::size_t n;
    while ((n = std::fread(buf, 1, sizeof buf, p)) > 0) result.output.append(buf, n);
    const int status = ::pclose(p);
    result.exit_code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  }
  return result;
}

// Runs a shell command and returns what it printed.
inline std::string run(const std::string& command) {
  return run_shell(command).output;
}

// Runs a shell command; what it printed, standard error included, and its exit code.
inline CommandResult run_command(const std::string& command) {
  return run_shell(command + " 2>&1");
}

// Quotes a word for the shell.
inline std::string quote(const std::string& s) {
  std::string q = "'";
  for (char c : s) q += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return q + "'";
}

}  // namespace ira::testing
