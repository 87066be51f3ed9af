// ira60: the retirement-savings calculator on the user's terminal.
#include "console/console.h"
#include "main/program.h"
#include "platform/posix/posix_platform.h"
#include "platform/terminal/terminal.h"
#include "screenlib/library.h"

int main() {
  ira::platform::posix::MonotonicClock clock;
  ira::platform::posix::PosixFiles files;
  const auto printer = ira::platform::posix::make_printer_from_environment();
  // The terminal is given back when `terminal` goes out of scope, whichever way
  // the program ends; signals and uncaught exceptions are handled inside.
  ira::platform::terminal::Terminal terminal(clock);
  // The terminal times the animation pauses too, reading what is typed meanwhile.
  ira::platform::Platform platform{terminal, terminal, terminal, *printer, files};
  ira::console::Console console(platform);
  ira::screenlib::Library library(console);
  ira::main::Program program(console, [&library] { return library.P_READY(); });
  try {
    program.run();
    // The exit's cleared screen is shown before the terminal is given back: where
    // there is no alternate screen to leave, it is what stays.
    console.present();
  } catch (const ira::console::ProgramEnd&) {
    // The user ended the program at a retry prompt.
  }
  return 0;
}
