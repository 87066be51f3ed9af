#pragma once

#include <chrono>

#include "platform/api.h"
#include "platform/platform.h"

// Presenting the screen and the animation time owed before it is shown.
IRA60_API_BEGIN
namespace ira::console {

class Screen;

// Shows the screen when the program waits. Animation pauses build up time here
// instead of each waiting alone; the time passes when the screen is due to be
// shown again, at a key wait, or when the animation ends.
class Presenter {
 public:
  Presenter(Screen& screen, platform::Clock& clock);

  // Shows the cell buffer and cursor on the display.
  void present();
  // Adds pause time; true when enough has built up to show the screen for it.
  bool owe(std::chrono::nanoseconds time);
  // Shows the screen and lets the pause time built up pass, so that an
  // animation keeps its length.
  void finish_pause();

 private:
  Screen& screen_;
  platform::Clock& clock_;
  std::chrono::nanoseconds owed_{0};
};

}  // namespace ira::console
IRA60_API_END
