#pragma once

#include <string>
#include <vector>

#include "console/console.h"
#include "console/value.h"
#include "platform/api.h"
#include "screenlib/msg.h"
#include "screenlib/settings.h"

// The screen utility library: shared settings, boxes with shadows and animations,
// the message box and the printer readiness check.
IRA60_API_BEGIN
namespace ira::screenlib {

// One per run; holds the shared settings. The box drawers, the put-back and the
// attribute conversion are free functions (box_draw.h, imbox.h, standard.h).
class Library {
 public:
  explicit Library(console::Console& console);

  // Creates the shared settings on the first call (defaults or COLORS.MEM) and sets
  // the type-ahead capacity to 100; later calls change nothing while C_NORMCOL
  // holds a value. Always true.
  bool INITSUP();
  // The shared settings.
  Settings& settings() { return settings_; }
  const Settings& settings() const { return settings_; }

  // Opens a box: saves the area of the box and its shadow, makes `box_color` (the
  // current colour when not a text) current, draws the box and returns its handle.
  // A position that is not a number takes C_SHADPOS.
  std::string MAKEBOX(int top, int left, int bottom, int right,
                      const console::Value& box_color = {}, const console::Value& position = {});

  // Closes a box from its handle: puts the saved area back, then the colour string
  // that was current when it was opened. A text shorter than a handle's 38-byte
  // head is not a handle and changes nothing. Returns "".
  std::string UNBOX(const std::string& handle);
  // Three or four arguments: the handle form, the extra arguments ignored.
  std::string UNBOX(const std::string& handle, const console::Value& ignored1,
                    const console::Value& ignored2);
  std::string UNBOX(const std::string& handle, const console::Value& ignored1,
                    const console::Value& ignored2, const console::Value& ignored3);
  // Two arguments: puts back a saved region of the whole screen; colour untouched.
  std::string UNBOX(const std::string& region, const console::Value& ignored);
  // Five arguments: puts back a saved region of rows t..b, columns l..r; colour untouched.
  std::string UNBOX(const std::string& region, const console::Value& t, const console::Value& l,
                    const console::Value& b, const console::Value& r);

  // Shows up to nine lines (eight after a leading wait time in seconds) in a
  // centred box in C_POPCOL, waits for a key or the time, and closes the box.
  // Returns "".
  std::string MSG(const std::vector<console::Value>& args);
  // MSG with C++ arguments: texts, numbers, logicals or values.
  template <class... Args>
  std::string MSG(const Args&... args) {
    return MSG(std::vector<console::Value>{msg_args::value_of(args)...});
  }

  // True when the printer is ready, asking the user with a message box until it is;
  // false when the user gave up with Escape (library_p_ready.cpp).
  bool P_READY();

 private:
  // Reads COLORS.MEM into the settings, offering a retry when it cannot be opened.
  // False when the file is gone by a retry: there is no settings file then.
  bool read_settings_file();

  console::Console& console_;
  Settings settings_;
};

}  // namespace ira::screenlib
IRA60_API_END
