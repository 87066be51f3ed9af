#pragma once

// The clock, files and printer of a POSIX system (Linux).
#include "platform/posix/monotonic_clock.h"
#include "platform/posix/posix_files.h"
#include "platform/posix/printer_factory.h"
