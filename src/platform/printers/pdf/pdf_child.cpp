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
#include <array>
#include <atomic>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <new>

namespace ira::platform::printers::pdf {

namespace {

// A child whose memory ran out ends at its first failed allocation, before any
// library can take the failure for a fault of the document.
[[noreturn]] void out_of_memory() {
  ::_exit(PdfChild::kOutOfMemoryStatus);
}

// The children at work, for the signal handlers to end before the program goes, so
// that nothing a child would do is done after the program's end. Process-wide, as
// handlers have no other way in; a slot holds 0 when free.
std::array<std::atomic<pid_t>, 8> g_children{};
static_assert(std::atomic<pid_t>::is_always_lock_free);
int g_working = 0;  // children registered, while the handlers are ours

// The signals that end the program by default (or by its own handlers): each
// ends the children first. SIGKILL cannot be caught; the children's death signal
// covers it.
constexpr std::array kEndingSignals = {
    SIGTERM,   SIGHUP,  SIGINT,  SIGQUIT, SIGPIPE, SIGALRM, SIGUSR1, SIGUSR2, SIGXCPU, SIGXFSZ,
    SIGVTALRM, SIGPROF, SIGABRT, SIGSEGV, SIGBUS,  SIGFPE,  SIGILL,  SIGTRAP, SIGSYS};
std::array<struct sigaction, NSIG> g_before{};  // what each signal did before ours
std::array<bool, NSIG> g_ours{};

// Ends every child and waits until each has (leaving it to be reaped): only
// async-signal-safe calls.
void end_children() noexcept {
  for (std::atomic<pid_t>& slot : g_children)
    if (const pid_t pid = slot.load(); pid > 0) ::kill(pid, SIGKILL);
  for (std::atomic<pid_t>& slot : g_children) {
    const pid_t pid = slot.load();
    if (pid <= 0) continue;
    siginfo_t info{};
    while (::waitid(P_PID, static_cast<id_t>(pid), &info, WEXITED | WNOWAIT) != 0 &&
           errno == EINTR) {
    }
  }
}

// Ends the children, then does what the signal did before: the program's own
// handler, or the default action (which ends the program with that signal).
void on_ending_signal(int signal, siginfo_t* info, void* context) {
  const int saved_errno = errno;
  end_children();
  const struct sigaction& before = g_before[static_cast<std::size_t>(signal)];
  if ((before.sa_flags & SA_SIGINFO) != 0) {
    before.sa_sigaction(signal, info, context);
  } else if (before.sa_handler == SIG_DFL) {
    struct sigaction fallback {};
    fallback.sa_handler = SIG_DFL;
    sigemptyset(&fallback.sa_mask);
    sigaction(signal, &fallback, nullptr);
    ::raise(signal);
    sigset_t set;
    sigemptyset(&set);
    sigaddset(&set, signal);
    sigprocmask(SIG_UNBLOCK, &set, nullptr);  // the program ends here
  } else if (before.sa_handler != SIG_IGN) {
    before.sa_handler(signal);
  }
  errno = saved_errno;
}

// Takes the ending signals while a child works; one the program ignores
// (nohup) stays ignored.
void take_ending_signals() {
  struct sigaction ours {};
  ours.sa_sigaction = on_ending_signal;
  ours.sa_flags = SA_SIGINFO | SA_ONSTACK;
  sigemptyset(&ours.sa_mask);
  for (const int signal : kEndingSignals) sigaddset(&ours.sa_mask, signal);
  for (const int signal : kEndingSignals) {
    const auto at = static_cast<std::size_t>(signal);
    if (sigaction(signal, nullptr, &g_before[at]) != 0 || g_before[at].sa_handler == SIG_IGN)
      continue;
    ours.sa_flags = SA_SIGINFO | SA_ONSTACK | (g_before[at].sa_flags & SA_RESTART);
    g_ours[at] = sigaction(signal, &ours, nullptr) == 0;
  }
}

// Puts back what the signals did, where the handler is still ours.
void give_back_ending_signals() {
  for (const int signal : kEndingSignals) {
    const auto at = static_cast<std::size_t>(signal);
    if (!g_ours[at]) continue;
    g_ours[at] = false;
    struct sigaction now {};
    if (sigaction(signal, nullptr, &now) == 0 && (now.sa_flags & SA_SIGINFO) != 0 &&
        now.sa_sigaction == on_ending_signal)
      sigaction(signal, &g_before[at], nullptr);
  }
}

// Registers a child for the handlers; when every slot is taken it is not (its death
// signal still ends it with the program).
void register_child(pid_t pid) {
  for (std::atomic<pid_t>& slot : g_children) {
    pid_t free = 0;
    if (slot.compare_exchange_strong(free, pid)) return;
  }
}

void forget_child(pid_t pid) {
  for (std::atomic<pid_t>& slot : g_children) {
    pid_t mine = pid;
    if (slot.compare_exchange_strong(mine, 0)) return;
  }
}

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
  std::set_new_handler(out_of_memory);
}

}  // namespace

bool PdfChild::start(const Work& work, std::chrono::seconds time) {
  stop();
  said_.clear();
  succeeded_ = timed_out_ = out_of_memory_ = false;
  signal_ = exit_code_ = 0;
  int fds[2];
  if (::pipe2(fds, O_CLOEXEC) != 0) return false;
  const pid_t parent = ::getpid();
  // The handlers are in place before the child exists, so that no signal ends the
  // program between its start and its registration without ending it too.
  if (g_working++ == 0) take_ending_signals();
  const pid_t child = ::fork();
  if (child < 0) {
    if (--g_working == 0) give_back_ending_signals();
    ::close(fds[0]);
    ::close(fds[1]);
    return false;
  }
  if (child == 0) {
    become_child(parent, time);
    ::close(fds[0]);
    ::_exit(work(fds[1]));
  }
  register_child(child);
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
  // Forgotten before it is reaped, so that no handler ever signals a number the
  // system has given to another process since.
  forget_child(pid_);
  int status = 0;
  pid_t reaped = -1;
  while ((reaped = ::waitpid(pid_, &status, 0)) < 0 && errno == EINTR) {
  }
  if (reaped != pid_) status = SIGKILL;  // reaped elsewhere: never a success
  if (--g_working == 0) give_back_ending_signals();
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
  out_of_memory_ = exit_code_ == kOutOfMemoryStatus;
  if (out_of_memory_) exit_code_ = ENOMEM;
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
  if (out_of_memory_)
    return what + " needed more than the " + std::to_string(kMemoryBytes >> 20) +
           " MB of memory it may take";
  if (signal_ == SIGXCPU) return what + " took more than " + seconds + " s of processor time";
  if (signal_ != 0)
    return what + " was ended by signal " + std::to_string(signal_) + " (" + ::strsignal(signal_) +
           ")";
  if (std::string line = last_line(); !line.empty()) return line;
  return what + " failed";
}

}  // namespace ira::platform::printers::pdf
