#pragma once

#include <string_view>

namespace ira::platform::terminal {

// Writes all of `bytes` to `fd`, again after an interruption; gives up silently
// when the descriptor fails (the terminal has gone: nothing more to do).
// Async-signal-safe.
void write_all(int fd, std::string_view bytes) noexcept;

}  // namespace ira::platform::terminal
