#pragma once

#include <cstddef>
#include <deque>

#include "platform/platform.h"

// The keyboard with its type-ahead buffer: INKEY, LASTKEY and the capacity.
namespace ira::console {

class Presenter;

class Keyboard {
 public:
  // `presenter` shows the screen whenever a key wait has to wait.
  Keyboard(platform::Keyboard& keyboard, platform::Clock& clock, Presenter& presenter);

  // The next keystroke; waits at most `seconds` when positive, else without limit.
  // Returns 0 when the time ran out. The rest of an animation's pauses passes
  // first, so that the animation keeps its length.
  int INKEY(double seconds = 0);
  // The last key taken from the keyboard.
  int LASTKEY() const { return last_key_; }
  // Discards waiting keystrokes and makes room for n.
  void set_typeahead_capacity(int n);
  // How many keystrokes the buffer holds, and how many wait in it now.
  int typeahead_capacity() const { return capacity_; }
  std::size_t keys_waiting() const { return typeahead_.size(); }
  // Collects keystrokes that are waiting at the keyboard into the type-ahead
  // buffer while it has room; the rest stay at the keyboard until there is room.
  void poll();

 private:
  platform::Keyboard& keyboard_;
  platform::Clock& clock_;
  Presenter& presenter_;
  std::deque<int> typeahead_;
  int capacity_ = 16;
  int last_key_ = 0;
};

}  // namespace ira::console
