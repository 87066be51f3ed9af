// The thin console: the services composed, and what uses several of them (the
// clear screen, animation pauses).
#include "console/console.h"

namespace ira::console {

Console::Console(platform::Platform& platform)
    : platform_(platform),
      screen_(platform.display),
      presenter_(screen_, platform.clock),
      type_ahead_(platform.keyboard, platform.clock, presenter_),
      retry_(screen_, type_ahead_),
      printer_(platform, type_ahead_, presenter_, retry_),
      output_(screen_, printer_),
      fields_(screen_, type_ahead_, printer_) {}

void Console::clear_screen() {
  type_ahead_.poll();
  screen_.clear();
}

void Console::pause(int passes, std::chrono::nanoseconds per_pass) {
  if (passes <= 0) return;
  if (pause_observer_) pause_observer_(passes);
  if (presenter_.owe(passes * per_pass)) {
    type_ahead_.poll();
    presenter_.finish_pause();
  }
}

}  // namespace ira::console
