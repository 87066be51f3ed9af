#include "platform/terminal/restore.h"

#include <signal.h>
#include <unistd.h>

#include <array>
#include <atomic>
#include <cerrno>
#include <cstdlib>
#include <exception>
#include <string>
#include <string_view>

#include "platform/signal_end.h"
#include "platform/terminal/fd_output.h"
#include "platform/terminal/resize_watch.h"
#include "platform/terminal/signal_owner.h"

namespace ira::platform::terminal {
namespace {

// Every signal whose default action ends the process. SIGPIPE among them: the
// printer blocks it around its own writes, so one that arrives comes from the
// terminal's side (a closed output, or kill).
constexpr std::array kSignals = {SIGTERM, SIGHUP,  SIGQUIT, SIGINT,    SIGSEGV, SIGABRT, SIGBUS,
                                 SIGFPE,  SIGILL,  SIGTRAP, SIGSYS,    SIGXCPU, SIGXFSZ, SIGALRM,
                                 SIGUSR1, SIGUSR2, SIGPIPE, SIGVTALRM, SIGPROF};

// Everything a handler reads is plain data set up before the handlers exist. The
// bytes live on the heap, sized at arm time, so that no plan is ever cut short.
struct Armed {
  int out_fd = -1;
  int tty_fd = -1;
  bool has_modes = false;
  termios modes{};
  const char* bytes = nullptr;
  std::size_t length = 0;
  HeldStderr held_stderr;
};

Armed g_armed;
std::string* g_armed_bytes = new std::string;  // never freed: handlers may run at exit
std::atomic<bool> g_pending{false};            // armed and not yet given back
std::atomic<bool> g_ever_armed{false};
static_assert(std::atomic<bool>::is_always_lock_free);

std::terminate_handler g_previous_terminate = nullptr;
bool g_installed = false;
bool g_exit_hook_registered = false;

// A stack for the handlers, so that a crash from stack overflow still restores.
alignas(16) std::array<char, std::size_t{64} * 1024> g_signal_stack{};
stack_t g_previous_stack{};

void on_fatal_signal(int signal_number) {
  restore_terminal();
  end_by_signal(signal_number);
}

// Ctrl+Z from outside (kill -TSTP): the terminal is given back before the stop, and
// taken again on the way on. A process group without a parent shell is not
// stopped by the kernel; the terminal is then taken again at once.
void on_stop_signal(int signal_number) {
  const int saved_errno = errno;
  restore_terminal();
  raise_with_default_action(signal_number);  // the process stops here
  retake_signal(signal_number);
  note_continued();
  errno = saved_errno;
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
  *g_armed_bytes = plan.bytes;
  g_armed.bytes = g_armed_bytes->data();
  g_armed.length = g_armed_bytes->size();
  g_armed.held_stderr = plan.held_stderr;
  g_ever_armed.store(true);
  g_pending.store(true);
}

void rearm_restore() noexcept {
  if (!g_ever_armed.load()) return;
  rehold_stderr(g_armed.held_stderr);
  g_pending.store(true);
}

void restore_terminal() noexcept {
  if (!g_pending.exchange(false)) return;
  const int saved_errno = errno;
  if (g_armed.out_fd >= 0)
    write_all(g_armed.out_fd, std::string_view(g_armed.bytes, g_armed.length));
  if (g_armed.has_modes && g_armed.tty_fd >= 0) {
    tcsetattr(g_armed.tty_fd, TCSANOW, &g_armed.modes);
  }
  // Only now: what libraries wrote while the screen was shown lands below the
  // user's prompt instead of on the calculator's screen.
  release_stderr(g_armed.held_stderr);
  errno = saved_errno;
}

void disarm_restore() noexcept {
  g_pending.store(false);
  g_ever_armed.store(false);
}

void install_exit_handlers() {
  if (g_installed) return;
  stack_t stack{};
  stack.ss_sp = g_signal_stack.data();
  stack.ss_size = g_signal_stack.size();
  sigaltstack(&stack, &g_previous_stack);

  // Other signals wait while one is handled: the terminal is given back once.
  for (const int signal_number : kSignals) {
    // A signal the user chose to ignore (nohup, for one) stays ignored.
    if (ignored_at_start(signal_number)) continue;
    take_signal(signal_number, on_fatal_signal, SA_ONSTACK);
  }
  if (!ignored_at_start(SIGTSTP)) take_signal(SIGTSTP, on_stop_signal, SA_ONSTACK | SA_RESTART);
  g_previous_terminate = std::set_terminate(on_terminate);
  if (!g_exit_hook_registered) {
    std::atexit(on_exit);
    g_exit_hook_registered = true;
  }
  g_installed = true;
}

void remove_exit_handlers() {
  if (!g_installed) return;
  for (const int signal_number : kSignals) give_back_signal(signal_number);
  give_back_signal(SIGTSTP);
  std::set_terminate(g_previous_terminate);
  sigaltstack(&g_previous_stack, nullptr);
  g_installed = false;
}

}  // namespace ira::platform::terminal
