#pragma once

#include <sys/wait.h>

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
};

// Runs `program` with the arguments and extra environment, standard input from
// /dev/null and standard output to `stdout_path` (a fresh file when empty).
inline ProgramResult run_program(const std::string& program, const std::vector<std::string>& args,
                                 const std::map<std::string, std::string>& env = {},
                                 const std::string& stdout_path = {}) {
  testing::TempDir dir;
  const std::string out = stdout_path.empty() ? dir / "out" : stdout_path;
  const std::string err = dir / "err";
  std::string command = "env";
  for (const auto& [k, v] : env) command += " " + quote(k + "=" + v);
  command += " " + quote(program);
  for (const std::string& a : args) command += " " + quote(a);
  command += " </dev/null >" + quote(out) + " 2>" + quote(err);
  const int raw = std::system(command.c_str());
  ProgramResult result;
  result.status = WIFEXITED(raw) ? WEXITSTATUS(raw) : WIFSIGNALED(raw) ? 128 + WTERMSIG(raw) : -1;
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
