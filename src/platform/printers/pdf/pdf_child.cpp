// The printer's child processes: limited, timed, and never outliving the program.
#include "platform/printers/pdf/pdf_child.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>

namespace ira::platform::printers::pdf {

namespace {

// The process's address space in bytes, from /proc/self/status; 0 when unknown.
unsigned long long address_space() {
  const int fd = ::open("/proc/self/status", O_RDONLY | O_CLOEXEC);
  if (fd < 0) return 0;
  char text[4096];
  const ssize_t n = ::read(fd, text, sizeof text - 1);
  ::close(fd);
  if (n <= 0) return 0;
  text[n] = '\0';
  const char* at = std::strstr(text, "VmSize:");
  return at == nullptr ? 0 : std::strtoull(at + 7, nullptr, 10) * 1024;
}

// Makes this process a child that works for the printer: the terminal's keys and
// the program's handlers are the parent's business, so the child keeps to the
// default actions and ignores the keyboard's signals; it dies with the program
// (checked against the program having gone before the request took hold), and
// may take only so much memory and processor time.
void become_child(pid_t parent, std::chrono::seconds time) {
  for (int signal = 1; signal < NSIG; ++signal) {
    struct sigaction now {};
    if (sigaction(signal, nullptr, &now) == 0 && now.sa_handler != SIG_IGN &&
        now.sa_handler != SIG_DFL)
      ::signal(signal, SIG_DFL);
  }
  for (const int signal : {SIGINT, SIGQUIT, SIGTSTP, SIGTTIN, SIGTTOU, SIGHUP})
    ::signal(signal, SIG_IGN);
  sigset_t none;
  sigemptyset(&none);
  sigprocmask(SIG_SETMASK, &none, nullptr);
  if (::prctl(PR_SET_PDEATHSIG, SIGKILL) != 0 || ::getppid() != parent) ::_exit(127);
  const auto seconds = static_cast<rlim_t>(time.count());
  const rlimit cpu{seconds, seconds + 1};
  ::setrlimit(RLIMIT_CPU, &cpu);
  if (const unsigned long long now = address_space(); now > 0) {
    const rlimit memory{now + PdfChild::kMemoryBytes, now + PdfChild::kMemoryBytes};
    ::setrlimit(RLIMIT_AS, &memory);
  }
}

}  // namespace

bool PdfChild::start(const Work& work, std::chrono::seconds time) {
  stop();
  said_.clear();
  succeeded_ = timed_out_ = false;
  signal_ = exit_code_ = 0;
  int fds[2];
  if (::pipe2(fds, O_CLOEXEC) != 0) return false;
  const pid_t parent = ::getpid();
  const pid_t child = ::fork();
  if (child < 0) {
    ::close(fds[0]);
    ::close(fds[1]);
    return false;
  }
  if (child == 0) {
    become_child(parent, time);
    ::close(fds[0]);
    ::_exit(work(fds[1]));
  }
  ::close(fds[1]);
  ::fcntl(fds[0], F_SETFL, O_NONBLOCK);
  pid_ = child;
  fd_ = fds[0];
  time_ = time;
  time_up_ = std::chrono::steady_clock::now() + time;
  return true;
}

bool PdfChild::read_notes() {
  char buf[512];
  for (;;) {
    const ssize_t n = ::read(fd_, buf, sizeof buf);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0 && errno == EAGAIN) return true;
    if (n <= 0) return false;
    said_.append(buf, static_cast<std::size_t>(n));
  }
}

bool PdfChild::wait_for(std::chrono::milliseconds wait) {
  using Clock = std::chrono::steady_clock;
  const Clock::time_point until = Clock::now() + wait;
  while (running()) {
    const Clock::time_point now = Clock::now();
    if (now >= time_up_) {
      reap(true);
      return true;
    }
    const auto left =
        std::chrono::duration_cast<std::chrono::milliseconds>(std::min(until, time_up_) - now);
    pollfd p{fd_, POLLIN, 0};
    const int ready = ::poll(&p, 1, static_cast<int>(std::max<long long>(0, left.count())));
    if (ready > 0 && !read_notes()) {
      reap(false);
      return true;
    }
    if (ready < 0 && errno != EINTR) {
      reap(true);
      return true;
    }
    if (Clock::now() >= until) return false;
  }
  return true;
}

void PdfChild::stop() {
  if (running()) reap(true);
}

void PdfChild::reap(bool killed) {
  if (killed) {
    ::kill(pid_, SIGKILL);
    timed_out_ = std::chrono::steady_clock::now() >= time_up_;
  }
  int status = 0;
  while (::waitpid(pid_, &status, 0) < 0 && errno == EINTR) {
  }
  if (!killed) {
    // What it said up to its end.
    while (read_notes()) {
    }
  }
  ::close(fd_);
  fd_ = -1;
  pid_ = -1;
  succeeded_ = !killed && WIFEXITED(status) && WEXITSTATUS(status) == 0;
  if (WIFSIGNALED(status)) signal_ = WTERMSIG(status);
  if (WIFEXITED(status)) exit_code_ = WEXITSTATUS(status);
}

std::string PdfChild::last_line() const {
  std::string text = said_;
  while (text.ends_with('\n')) text.pop_back();
  const std::size_t at = text.rfind('\n');
  return at == std::string::npos ? text : text.substr(at + 1);
}

std::string PdfChild::failure(const std::string& what) const {
  const std::string seconds = std::to_string(time_.count());
  if (timed_out_) return what + " took longer than " + seconds + " s";
  if (signal_ == SIGXCPU) return what + " took more than " + seconds + " s of processor time";
  if (signal_ != 0)
    return what + " was ended by signal " + std::to_string(signal_) + " (" + ::strsignal(signal_) +
           ")";
  if (std::string line = last_line(); !line.empty()) return line;
  return what + " failed";
}

}  // namespace ira::platform::printers::pdf
