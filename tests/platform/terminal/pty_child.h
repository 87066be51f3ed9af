#pragma once

#include <fcntl.h>
#include <pty.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <string>
#include <thread>

// A child process on a pseudo-terminal of its own, for tests of the terminal as
// a program meets it.
namespace ira::platform::terminal::testing {

struct PtyChild {
  pid_t pid = -1;   // 0 in the child; -1 when no pty or process could be made
  int master = -1;  // the parent's side of the pty
};

// Forks a child whose standard input and output are a new pty of 80 columns and
// `rows` rows (standard error goes to /dev/null) and whose TERM is xterm-256color.
inline PtyChild fork_on_pty(unsigned short rows = 25) {
  PtyChild child;
  int slave = -1;
  winsize size{};
  size.ws_row = rows;
  size.ws_col = 80;
  if (openpty(&child.master, &slave, nullptr, nullptr, &size) != 0) return child;
  child.pid = fork();
  if (child.pid == 0) {
    close(child.master);
    dup2(slave, STDIN_FILENO);
    dup2(slave, STDOUT_FILENO);
    const int devnull = open("/dev/null", O_WRONLY);
    dup2(devnull, STDERR_FILENO);
    setenv("TERM", "xterm-256color", 1);
    return child;
  }
  close(slave);
  return child;
}

// Reads what the child writes, so that it never blocks on output, until it has
// ended, keeping it in `written` when given; returns its wait status.
inline int drain_until_exit(const PtyChild& child, std::string* written = nullptr) {
  std::thread drain([master = child.master, written] {
    char buffer[4096];
    for (ssize_t n; (n = read(master, buffer, sizeof buffer)) > 0;) {
      if (written != nullptr) written->append(buffer, static_cast<std::size_t>(n));
    }
  });
  int status = 0;
  waitpid(child.pid, &status, 0);
  drain.join();  // ends once the child has gone: the pty reads fail then
  close(child.master);
  return status;
}

}  // namespace ira::platform::terminal::testing
