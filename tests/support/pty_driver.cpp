// The tests' pseudo-terminals.
#include "pty_driver.h"

#include <fcntl.h>
#include <pty.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <thread>

namespace ira::testing {

namespace {

// Appends what is readable on `fd` now to `out`; false at end of file or an error.
bool read_available(int fd, std::string& out) {
  // Needs a non-blocking descriptor, since the loop ends through EAGAIN when nothing is left; a
  // blocking one would hang here.
  char buffer[4096];
  for (;;) {
    const ssize_t n = ::read(fd, buffer, sizeof buffer);
    if (n > 0) {
      out.append(buffer, static_cast<std::size_t>(n));
      continue;
    }
    return n < 0 && errno == EAGAIN;
  }
}

}  // namespace

PtyChild fork_on_pty(bool controlling, unsigned short rows) {
  PtyChild child;
  int slave = -1;
  winsize size{};
  size.ws_row = rows;
  size.ws_col = kPtyColumns;
  if (::openpty(&child.master, &slave, nullptr, nullptr, &size) != 0) return child;
  child.pid = ::fork();
  if (child.pid == 0) {
    ::close(child.master);
    // Only a session leader can take a controlling terminal, so setsid() has to come before
    // TIOCSCTTY.
    if (controlling) {
      ::setsid();
      ::ioctl(slave, TIOCSCTTY, 0);
    }
    ::dup2(slave, STDIN_FILENO);
    ::dup2(slave, STDOUT_FILENO);
    ::dup2(slave, STDERR_FILENO);
    // If the pty itself got a number from 0 to 2, it is now a standard stream and must stay open.
    if (slave > STDERR_FILENO) ::close(slave);
    return child;
  }
  ::close(slave);
  return child;
}

PtyChild fork_test_child_on_pty(unsigned short rows) {
  PtyChild child = fork_on_pty(/*controlling=*/false, rows);
  if (child.pid == 0) {
    const int devnull = ::open("/dev/null", O_WRONLY);
    ::dup2(devnull, STDERR_FILENO);
    ::setenv("TERM", "xterm-256color", 1);
  }
  return child;
}

int drain_until_exit(const PtyChild& child, std::string* written) {
  // Reading runs beside waitpid(): a child that fills the pty's buffer would block, never end, and
  // leave the wait hanging. `written` belongs to the thread until the join.
  std::thread drain([master = child.master, written] {
    char buffer[4096];
    for (ssize_t n; (n = ::read(master, buffer, sizeof buffer)) > 0;) {
      if (written != nullptr) written->append(buffer, static_cast<std::size_t>(n));
    }
  });
  int status = 0;
  ::waitpid(child.pid, &status, 0);
  drain.join();  // ends once the child has gone: the pty reads fail then
  ::close(child.master);
  return status;
}

PtyProgram::PtyProgram(const std::string& path, const Options& options) {
  int err_pipe[2];
  // Close-on-exec removes the original pipe ends at execl(), so the program keeps only its
  // standard streams.
  if (::pipe2(err_pipe, O_CLOEXEC) != 0) return;
  if (options.with_terminal) {
    const PtyChild child = fork_on_pty(/*controlling=*/true);
    pid_ = child.pid;
    master_ = child.master;
  } else {
    int out_pipe[2];
    if (::pipe2(out_pipe, O_CLOEXEC) != 0) return;
    pid_ = ::fork();
    if (pid_ == 0) {
      ::setsid();  // no controlling terminal from here on
      const int null = ::open("/dev/null", O_RDONLY);
      ::dup2(null, STDIN_FILENO);
      ::dup2(out_pipe[1], STDOUT_FILENO);
    }
    master_ = out_pipe[0];
    ::close(out_pipe[1]);
  }
  // Both kinds of child arrive here. On a pty, standard error pointed at the terminal until now,
  // and this moves it to the pipe.
  if (pid_ == 0) {
    ::dup2(err_pipe[1], STDERR_FILENO);
    // An ignored signal stays ignored across execl(), whereas a handler would be reset.
    if (options.ignore_hangup) ::signal(SIGHUP, SIG_IGN);
    for (const auto& [name, value] : options.env) ::setenv(name.c_str(), value.c_str(), 1);
    ::execl(path.c_str(), path.c_str(), static_cast<char*>(nullptr));
    ::_exit(127);
  }
  ::close(err_pipe[1]);
  err_ = err_pipe[0];
  ::fcntl(master_, F_SETFL, O_NONBLOCK);
  ::fcntl(err_, F_SETFL, O_NONBLOCK);
}

PtyProgram::~PtyProgram() {
  // Once status_ is set, pump() has reaped the program and the pid may belong to another process.
  if (pid_ > 0 && !status_) {
    ::kill(pid_, SIGKILL);
    ::waitpid(pid_, nullptr, 0);
  }
  if (master_ >= 0) ::close(master_);
  if (err_ >= 0) ::close(err_);
}

void PtyProgram::type(const std::string& bytes) const {
  [[maybe_unused]] const ssize_t n = ::write(master_, bytes.data(), bytes.size());
}

void PtyProgram::close_terminal() {
  ::close(master_);
  // Keeps pump() from reading, and the destructor from closing, a number that may have been
  // reused.
  master_ = -1;
}

bool PtyProgram::wait_until(const std::function<bool()>& ready, std::chrono::milliseconds limit) {
  const auto end = std::chrono::steady_clock::now() + limit;
  for (;;) {
    // Reading and testing come before the clock, so `ready` is tried at least once even with a
    // limit of zero.
    pump();
    if (ready()) return true;
    if (std::chrono::steady_clock::now() >= end) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
}

bool PtyProgram::wait_for_output(const std::string& text) {
  // Searches all output since the start, so text shown earlier satisfies the wait at once.
  return wait_until([&] { return output_.find(text) != std::string::npos; });
}

std::optional<int> PtyProgram::wait_for_exit(std::chrono::milliseconds limit) {
  wait_until([&] { return status_.has_value(); }, limit);
  // Empty when the limit passed first; the program is left running.
  return status_;
}

void PtyProgram::pump() {
  if (master_ >= 0) read_available(master_, output_);
  if (err_ >= 0) read_available(err_, errors_);
  int status = 0;
  if (!status_ && pid_ > 0 && ::waitpid(pid_, &status, WNOHANG) == pid_) {
    status_ = status;
    // Reads again after the exit, for what was written between the first read and the end.
    if (master_ >= 0) read_available(master_, output_);
    if (err_ >= 0) read_available(err_, errors_);
  }
}

}  // namespace ira::testing
