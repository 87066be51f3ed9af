// The thin console: the services composed, and what uses several of them (the
// clear screen, animation pauses).
#include "console/console.h"

namespace ira::console {

Console::Console(platform::Platform& platform)
    : platform_(platform),
      screen_(platform.display),
      presenter_(screen_, platform.clock),
      keyboard_(platform.keyboard, platform.clock, presenter_),
      retry_(screen_, keyboard_),
      printer_(platform, keyboard_, presenter_, retry_),
      output_(screen_, printer_),
      fields_(screen_, keyboard_, printer_) {}

void Console::clear_screen() {
  keyboard_.poll();
  screen_.clear();
}

void Console::pause(int passes, std::chrono::nanoseconds per_pass) {
  if (passes <= 0) return;
  if (pause_observer_) pause_observer_(passes);
  if (presenter_.owe(passes * per_pass)) {
    keyboard_.poll();
    presenter_.finish_pause();
  }
}

}  // namespace ira::console
