#pragma once

#include <cstdint>

namespace ira::platform::posix {

// Turns the status that a Linux parallel-port device reports (LPGETSTATUS, the
// LP_P* bits) into the PC printer status byte.
std::uint8_t pc_status_from_lp(int lp_status);

}  // namespace ira::platform::posix
