#pragma once

#include <cstdint>
#include <string>

namespace ira::platform::printers {

// Turns the status that a Linux parallel-port device reports (LPGETSTATUS, the
// LP_P* bits) into the PC printer status byte.
std::uint8_t pc_status_from_lp(int lp_status);

// What a PC printer status byte that is not 0x90 says about the printer, in plain
// words ("busy, out of paper"); empty for 0x90.
std::string pc_status_words(std::uint8_t status);

}  // namespace ira::platform::printers
