// The keyboard: the type-ahead buffer, the key wait and the last key.
#include "console/keyboard.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <optional>

#include "console/presenter.h"

namespace ira::console {

Keyboard::Keyboard(platform::Keyboard& keyboard, platform::Clock& clock, Presenter& presenter)
    : keyboard_(keyboard), clock_(clock), presenter_(presenter) {}

void Keyboard::poll() {
  // A full buffer takes nothing more: the keys wait at the keyboard, in order,
  // instead of being lost.
  while (static_cast<int>(typeahead_.size()) < capacity_) {
    const std::optional<int> key = keyboard_.next_key(clock_.now_cs());
    if (!key) break;
    typeahead_.push_back(*key);
  }
}

void Keyboard::set_typeahead_capacity(int n) {
  poll();
  typeahead_.clear();
  capacity_ = std::max(0, n);
}

int Keyboard::INKEY(double seconds) {
  presenter_.finish_pause();
  std::optional<std::int64_t> deadline;
  if (seconds > 0) {
    // The tiny allowance keeps 0.29 s from becoming 28 hundredths through rounding.
    const double cs = std::floor(std::min(seconds, 1e12) * 100.0 + 1e-6);
    if (cs > 0) deadline = clock_.now_cs() + static_cast<std::int64_t>(cs);
  }
  poll();
  if (!typeahead_.empty()) {
    last_key_ = typeahead_.front();
    typeahead_.pop_front();
    return last_key_;
  }
  presenter_.present();
  for (;;) {
    if (auto key = keyboard_.next_key(deadline)) {
      last_key_ = *key;
      return last_key_;
    }
    if (deadline && clock_.now_cs() >= *deadline) return 0;
  }
}

}  // namespace ira::console
