#pragma once

// What the screen library (libira60-screen) exports. It is built with hidden
// visibility: only the declarations between IRA60_API_BEGIN and IRA60_API_END,
// in its public headers, are seen by the programs that link it. Inline member
// functions stay inside each program.
#define IRA60_API_BEGIN _Pragma("GCC visibility push(default)")
#define IRA60_API_END _Pragma("GCC visibility pop")
