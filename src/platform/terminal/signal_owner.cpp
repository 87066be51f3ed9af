/*
 * Keeps one process-wide table with the disposition each signal had when first saved and the
 * action installed since. Taking a signal saves before it installs; giving it back reinstalls the
 * saved action and clears the entry, so a later take saves afresh.
 */
#include "platform/terminal/signal_owner.h"

#include <signal.h>

#include <array>

namespace ira::platform::terminal {
namespace {

// Indexed by signal number; signals outside the table are not kept.
constexpr int kMaxSignal = 65;

struct Kept {
  bool saved = false;
  struct sigaction original {};
  bool taken = false;
  struct sigaction ours {};
};

std::array<Kept, kMaxSignal> g_kept{};

Kept* kept(int signal) {
  if (signal <= 0 || signal >= kMaxSignal) return nullptr;
  return &g_kept[static_cast<std::size_t>(signal)];
}

}  // namespace

void remember_disposition(int signal) {
  Kept* k = kept(signal);
  if (k == nullptr || k->saved) return;
  if (sigaction(signal, nullptr, &k->original) == 0) k->saved = true;
}

bool ignored_at_start(int signal) {
  // Saved now, so that taking the signal next needs no second look.
  remember_disposition(signal);
  const Kept* k = kept(signal);
  if (k != nullptr && k->saved) return k->original.sa_handler == SIG_IGN;
  struct sigaction now {};
  sigaction(signal, nullptr, &now);
  return now.sa_handler == SIG_IGN;
}

void take_signal(int signal, SignalHandler handler, int flags) {
  Kept* k = kept(signal);
  if (k == nullptr) return;
  remember_disposition(signal);
  struct sigaction action {};
  action.sa_handler = handler;
  sigfillset(&action.sa_mask);
  action.sa_flags = flags;
  // Recorded before the sigaction call below, because the handler may run at once and call
  // retake_signal, which reads this entry.
  k->ours = action;
  k->taken = true;
  sigaction(signal, &action, nullptr);
}

void retake_signal(int signal) noexcept {
  const Kept* k = kept(signal);
  if (k != nullptr && k->taken) sigaction(signal, &k->ours, nullptr);
}

void give_back_signal(int signal) {
  Kept* k = kept(signal);
  // An entry without a saved disposition is left alone, so give_back_signals can walk the whole
  // table and a second give-back does nothing.
  if (k == nullptr || !k->saved) return;
  sigaction(signal, &k->original, nullptr);
  *k = Kept{};
}

void give_back_signals() {
  for (int signal = 1; signal < kMaxSignal; ++signal) give_back_signal(signal);
}

}  // namespace ira::platform::terminal
