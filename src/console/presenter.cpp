// Presenting the screen and letting owed animation time pass.
#include "console/presenter.h"

#include "console/screen.h"

namespace ira::console {

namespace {

// The screen is shown during an animation once this much pause time has built up,
// so that a long run of short pauses shows it a few times, not once per cell:
// about once per refresh of a 60 Hz display.
constexpr std::chrono::nanoseconds kShowInterval = std::chrono::microseconds(16'667);

}  // namespace

Presenter::Presenter(Screen& screen, platform::Clock& clock) : screen_(screen), clock_(clock) {}

void Presenter::present() {
  screen_.present();
}

bool Presenter::owe(std::chrono::nanoseconds time) {
  owed_ += time;
  return owed_ >= kShowInterval;
}

void Presenter::finish_pause() {
  if (owed_ <= std::chrono::nanoseconds::zero()) return;
  present();
  clock_.idle(owed_);
  owed_ = std::chrono::nanoseconds{0};
}

}  // namespace ira::console
