#pragma once

// The clock and files of a POSIX system (Linux); its printers are in
// platform/printers/.
#include "platform/posix/monotonic_clock.h"
#include "platform/posix/posix_files.h"
