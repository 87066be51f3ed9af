// The thin console: the services composed, and what uses several of them (the
// clear screen, animation pauses, the retry prompt).
#include "console/console.h"

namespace ira::console {

namespace {

// The screen is shown during an animation once this much pause time has built up,
// so that a long run of short pauses costs a few frames, not one per cell: about
// one frame per refresh of a 60 Hz display.
constexpr std::chrono::nanoseconds kFrameInterval = std::chrono::microseconds(16'667);

}  // namespace

Console::Console(platform::Platform& platform)
    : platform_(platform),
      screen_(platform.display),
      keyboard_(platform.keyboard, platform.clock, screen_),
      printer_(platform, *this),
      output_(screen_, printer_),
      fields_(screen_, keyboard_, printer_) {}

void Console::clear_screen() {
  poll_keyboard();
  screen_.clear();
}

// ---- Keyboard

int Console::INKEY(double seconds) {
  // The rest of an animation's pauses passes before the wait: the animation
  // keeps its length.
  finish_pause();
  return keyboard_.INKEY(seconds);
}

// ---- Waiting

void Console::pause(int passes, std::chrono::nanoseconds per_pass) {
  if (passes <= 0) return;
  if (pause_observer_) pause_observer_(passes);
  owed_pause_ += passes * per_pass;
  if (owed_pause_ >= kFrameInterval) {
    poll_keyboard();
    finish_pause();
  }
}

void Console::finish_pause() {
  if (owed_pause_ <= std::chrono::nanoseconds::zero()) return;
  present();
  platform_.clock.idle(owed_pause_);
  owed_pause_ = std::chrono::nanoseconds{0};
}

// ---- Prompts

void Console::retry_prompt(std::string_view message) {
  printer_.drop_to_screen();
  const int row = screen_.row(), col = screen_.col();
  position(0, 0);
  clear_to_eol();
  write(Value{std::string(message)});
  position(0, 65);
  write(Value{std::string("Retry? (Y/N)")});
  for (;;) {
    const int key = INKEY(0);
    if (key == 'N' || key == 'n') throw ProgramEnd();
    if (key == 'Y' || key == 'y') break;
  }
  position(0, 0);
  clear_to_eol();
  position(row, col);
}

}  // namespace ira::console
