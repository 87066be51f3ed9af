#include "platform/terminal/restore.h"

#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <exception>

namespace ira::platform::terminal {
namespace {

// Every signal whose default action ends the process, SIGPIPE aside (the printer
// guards its own writes, and a terminal that has gone gives EIO instead).
constexpr std::array kSignals = {SIGTERM, SIGHUP,  SIGQUIT, SIGINT,  SIGSEGV,   SIGABRT,
                                 SIGBUS,  SIGFPE,  SIGILL,  SIGTRAP, SIGSYS,    SIGXCPU,
                                 SIGXFSZ, SIGALRM, SIGUSR1, SIGUSR2, SIGVTALRM, SIGPROF};
constexpr std::size_t kMaxBytes = 512;

// Everything a handler reads is plain data set up before the handlers exist.
struct Armed {
  int out_fd = -1;
  int tty_fd = -1;
  bool has_modes = false;
  termios modes{};
  std::array<char, kMaxBytes> bytes{};
  std::size_t length = 0;
};

Armed g_armed;
std::atomic<bool> g_pending{false};  // armed and not yet given back
static_assert(std::atomic<bool>::is_always_lock_free);

std::array<struct sigaction, kSignals.size()> g_previous_actions{};
std::terminate_handler g_previous_terminate = nullptr;
bool g_installed = false;
bool g_exit_hook_registered = false;

// A stack for the handlers, so that a crash from stack overflow still restores.
alignas(16) std::array<char, 64 * 1024> g_signal_stack{};
stack_t g_previous_stack{};

void write_all(int fd, const char* data, std::size_t length) {
  while (length > 0) {
    const ssize_t n = ::write(fd, data, length);
    if (n < 0) {
      if (errno == EINTR) continue;
      return;  // the terminal is gone: nothing more to do
    }
    data += n;
    length -= static_cast<std::size_t>(n);
  }
}

void on_fatal_signal(int signal_number) {
  restore_terminal();
  struct sigaction default_action {};
  default_action.sa_handler = SIG_DFL;
  sigemptyset(&default_action.sa_mask);
  sigaction(signal_number, &default_action, nullptr);
  // The signal is blocked while its handler runs: raise it, then unblock it so
  // that it ends the process here with its usual status.
  raise(signal_number);
  sigset_t set;
  sigemptyset(&set);
  sigaddset(&set, signal_number);
  sigprocmask(SIG_UNBLOCK, &set, nullptr);
}

void on_terminate() {
  restore_terminal();
  if (g_previous_terminate != nullptr) g_previous_terminate();
  std::abort();
}

void on_exit() {
  restore_terminal();
}

}  // namespace

void arm_restore(const RestorePlan& plan) {
  g_pending.store(false);
  g_armed.out_fd = plan.out_fd;
  g_armed.tty_fd = plan.tty_fd;
  g_armed.has_modes = plan.modes.has_value();
  if (plan.modes) g_armed.modes = *plan.modes;
  g_armed.length = std::min(plan.bytes.size(), kMaxBytes);
  std::memcpy(g_armed.bytes.data(), plan.bytes.data(), g_armed.length);
  g_pending.store(true);
}

void restore_terminal() noexcept {
  if (!g_pending.exchange(false)) return;
  const int saved_errno = errno;
  if (g_armed.out_fd >= 0) write_all(g_armed.out_fd, g_armed.bytes.data(), g_armed.length);
  if (g_armed.has_modes && g_armed.tty_fd >= 0) {
    tcsetattr(g_armed.tty_fd, TCSANOW, &g_armed.modes);
  }
  errno = saved_errno;
}

void disarm_restore() noexcept {
  g_pending.store(false);
}

void install_exit_handlers() {
  if (g_installed) return;
  stack_t stack{};
  stack.ss_sp = g_signal_stack.data();
  stack.ss_size = g_signal_stack.size();
  sigaltstack(&stack, &g_previous_stack);

  struct sigaction action {};
  action.sa_handler = on_fatal_signal;
  // Other signals wait while one is handled: the terminal is given back once.
  sigfillset(&action.sa_mask);
  action.sa_flags = SA_ONSTACK;
  for (std::size_t i = 0; i < kSignals.size(); ++i) {
    sigaction(kSignals[i], nullptr, &g_previous_actions[i]);
    // A signal the user chose to ignore (nohup, for one) stays ignored.
    if (g_previous_actions[i].sa_handler == SIG_IGN) continue;
    sigaction(kSignals[i], &action, nullptr);
  }
  g_previous_terminate = std::set_terminate(on_terminate);
  if (!g_exit_hook_registered) {
    std::atexit(on_exit);
    g_exit_hook_registered = true;
  }
  g_installed = true;
}

void remove_exit_handlers() {
  if (!g_installed) return;
  for (std::size_t i = 0; i < kSignals.size(); ++i) {
    sigaction(kSignals[i], &g_previous_actions[i], nullptr);
  }
  std::set_terminate(g_previous_terminate);
  sigaltstack(&g_previous_stack, nullptr);
  g_installed = false;
}

}  // namespace ira::platform::terminal
