#pragma once

#include <cstddef>
#include <deque>

#include "platform/api.h"
#include "platform/platform.h"

// The type-ahead buffer between the platform keyboard and the program: INKEY,
// LASTKEY and the buffer's capacity.
IRA60_API_BEGIN
namespace ira::console {

class Presenter;

class TypeAhead {
 public:
  // Takes keys from `keyboard`; `presenter` shows the screen whenever a key wait
  // has to wait.
  TypeAhead(platform::Keyboard& keyboard, platform::Clock& clock, Presenter& presenter);

  // The next keystroke; waits at most `seconds` when positive, else without limit.
  // Returns 0 when the time ran out. The rest of an animation's pauses passes
  // first, so that the animation keeps its length.
  int INKEY(double seconds = 0);
  // The last key taken from the keyboard.
  int LASTKEY() const { return last_key_; }
  // Discards waiting keystrokes and makes room for n.
  void set_capacity(int n);
  // How many keystrokes the buffer holds, and how many wait in it now.
  int capacity() const { return capacity_; }
  std::size_t keys_waiting() const { return keys_.size(); }
  // Collects keystrokes that are waiting at the keyboard into the buffer while it
  // has room; the rest stay at the keyboard until there is room.
  void poll();

 private:
  platform::Keyboard& keyboard_;
  platform::Clock& clock_;
  Presenter& presenter_;
  std::deque<int> keys_;
  int capacity_ = 16;
  int last_key_ = 0;
};

}  // namespace ira::console
IRA60_API_END
