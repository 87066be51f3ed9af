#pragma once

#include <functional>
#include <string>

#include "platform/terminal/key_decoder.h"
#include "platform/terminal/terminfo.h"

// The key sequences a terminfo entry lists, as PC key codes.
namespace ira::platform::terminal {

// Looks up a string capability by name; nullptr when the entry lacks it.
using CapabilityLookup = std::function<const char*(const char* name)>;

// The escape sequences of the cursor and editing keys, F1 to F12 and their
// Shift, Ctrl and Alt forms (kf13 and up in twelves: Shift, Ctrl, Ctrl+Shift,
// Alt, Alt+Shift), and the extended names of modified keys (kLFT5, kHOM3, ...).
// Only sequences starting with ESC are taken; the first name to claim a
// sequence keeps it.
KeyTable key_table_from_terminfo(const CapabilityLookup& lookup);

}  // namespace ira::platform::terminal
