#pragma once

#include <chrono>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace ira::platform::printers {

// What a child run by run_bounded() reported, and whether it got to its end.
struct BoundedRun {
  bool finished = false;              // the work returned before any deadline
  std::vector<std::string> messages;  // in the order the work sent them
};

// Sends one message from the child to the parent.
using Report = std::function<void(std::string_view)>;

// Runs `work` in a child process, so that no answer of a peer, however slow or
// endless, can hold the program longer than its deadlines: each message must
// come within `step` of the one before it (of the start, for the first one), and
// all of the work must end within `total`. A child that misses a deadline is
// killed. The child dies with the program, never touches the terminal, and
// ends without running anything of the program's own clean-up.
BoundedRun run_bounded(std::chrono::milliseconds step, std::chrono::milliseconds total,
                       const std::function<void(const Report&)>& work);

}  // namespace ira::platform::printers
