// The type-ahead buffer: collecting keys, the key wait and the last key.
#include "console/type_ahead.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <optional>

#include "console/presenter.h"

namespace ira::console {

TypeAhead::TypeAhead(platform::Keyboard& keyboard, platform::Clock& clock, Presenter& presenter)
    : keyboard_(keyboard), clock_(clock), presenter_(presenter) {}

void TypeAhead::poll() {
  // A full buffer takes nothing more: the keys wait at the keyboard, in order,
  // instead of being lost.
  while (static_cast<int>(keys_.size()) < capacity_) {
    const std::optional<int> key = keyboard_.next_key(clock_.now_cs());
    if (!key) break;
    keys_.push_back(*key);
  }
}

void TypeAhead::set_capacity(int n) {
  poll();
  keys_.clear();
  capacity_ = std::max(0, n);
}

int TypeAhead::INKEY(double seconds) {
  presenter_.finish_pause();
  std::optional<std::int64_t> deadline;
  if (seconds > 0) {
    // The tiny allowance keeps 0.29 s from becoming 28 hundredths through rounding.
    const double cs = std::floor(std::min(seconds, 1e12) * 100.0 + 1e-6);
    if (cs > 0) deadline = clock_.now_cs() + static_cast<std::int64_t>(cs);
  }
  poll();
  if (!keys_.empty()) {
    last_key_ = keys_.front();
    keys_.pop_front();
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
