#pragma once

#include <chrono>
#include <functional>

#include "console/entry_fields.h"
#include "console/output.h"
#include "console/presenter.h"
#include "console/printer_routing.h"
#include "console/retry_prompt.h"
#include "console/screen.h"
#include "console/type_ahead.h"
#include "platform/api.h"
#include "platform/key_codes.h"
#include "platform/platform.h"

// Console services, one class per service, composed by a thin Console: the text
// screen with its colours and saved regions (screen.h), presenting it on a wait
// (presenter.h), positioned output and pictures (output.h, format.h), entry fields
// and their edit (entry_fields.h), the type-ahead buffer between the keyboard and
// the program (type_ahead.h), printer routing (printer_routing.h), the retry prompt
// (retry_prompt.h).
//
// A program builds the platform's services, a Console on them and, for boxes and
// message boxes, a screenlib::Library on the console (see examples/receipt):
//   ira::platform::posix::MonotonicClock clock;
//   ira::platform::posix::PosixFiles files;
//   auto printer = ira::platform::printers::make_printer("receipt.txt");
//   auto opening = ira::platform::terminal::open_terminal();  // .problem says why not
//   ira::platform::terminal::Terminal terminal(std::move(opening.terminal), clock);
//   ira::platform::Platform platform{terminal, terminal, terminal, *printer, files};
//   ira::console::Console console(platform);
// then writes with console.output(), edits fields with console.fields() and
// prints by routing output to the printer (console.printer()). Nothing reaches
// the terminal until the program waits (a key, a pause, the printer).
IRA60_API_BEGIN
namespace ira::console {

// Key codes of the non-character keys.
namespace key = platform::key;

// The console the program and the screen library use. It builds the services
// and hands each the others it works with; callers use the services directly.
// What needs several services at once lives here: the clear screen and the
// animation pauses.
class Console {
 public:
  explicit Console(platform::Platform& platform);
  Console(const Console&) = delete;
  Console& operator=(const Console&) = delete;

  Screen& screen() { return screen_; }
  const Screen& screen() const { return screen_; }
  Presenter& presenter() { return presenter_; }
  TypeAhead& type_ahead() { return type_ahead_; }
  Output& output() { return output_; }
  EntryFields& fields() { return fields_; }
  PrinterRouting& printer() { return printer_; }
  RetryPrompt& retry_prompt() { return retry_; }
  platform::Files& files() { return platform_.files; }

  // Collects pending keys, blanks the screen in the current attribute, cursor to (0, 0).
  void clear_screen();
  // An animation pause of `passes` passes of `per_pass` each: collects keys, shows
  // the screen when enough time has built up, lets the time pass.
  void pause(int passes, std::chrono::nanoseconds per_pass);
  // Called on every pause with its number of passes (tests record an animation's
  // steps with it).
  void set_pause_observer(std::function<void(int passes)> observer) {
    pause_observer_ = std::move(observer);
  }

 private:
  platform::Platform& platform_;
  Screen screen_;
  Presenter presenter_;
  TypeAhead type_ahead_;
  RetryPrompt retry_;
  PrinterRouting printer_;
  Output output_;
  EntryFields fields_;
  std::function<void(int)> pause_observer_;
};

}  // namespace ira::console
IRA60_API_END
