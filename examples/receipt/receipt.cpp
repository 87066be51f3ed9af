// receipt: a small program on the installed screen library. It greets the user
// in a box, asks for a customer's name and an amount in a two-field form, and
// prints a receipt to the printer that the first argument names (a file, a
// FIFO, a device, "cups:QUEUE" or "pdf:PATH" where those printers are installed),
// asking until the printer is ready or the user gives up with Escape.
#include <console/console.h>
#include <platform/posix/posix_platform.h>
#include <platform/printers/printer_factory.h>
#include <platform/terminal/terminal.h>
#include <screenlib/library.h>

#include <cstdio>
#include <memory>
#include <string>
#include <utility>

namespace {

// The receipt: a heading, the two values, the end of the page.
void print_receipt(ira::console::Console& console, const std::string& name, double amount) {
  console.printer().route_to_printer();
  console.output().write_text(1, 10, "RECEIPT");
  console.output().write_text(3, 4, "Received from: " + name);
  console.output().write_text(4, 4, "Amount:        $");
  console.output().write(ira::console::Number{amount}, "99,999.99");
  console.printer().eject();
  console.printer().route_to_screen();
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fputs("usage: receipt PRINTER\n", stderr);
    return 2;
  }
  ira::platform::posix::MonotonicClock clock;
  ira::platform::posix::PosixFiles files;
  const std::unique_ptr<ira::platform::Printer> printer =
      ira::platform::printers::make_printer(argv[1]);
  // Without a terminal it can draw on, the program says why and ends.
  auto opening = ira::platform::terminal::open_terminal();
  if (!opening.terminal) {
    std::fprintf(stderr, "receipt: %s\n", opening.problem.c_str());
    return 1;
  }
  ira::platform::terminal::Terminal terminal(std::move(opening.terminal), clock);
  ira::platform::Platform platform{terminal, terminal, terminal, *printer, files};
  ira::console::Console console(platform);
  ira::screenlib::Library library(console);
  library.INITSUP();

  console.screen().set_colour("w/b,n/w,,,w/b");
  console.clear_screen();
  library.MSG("A receipt in two fields:", "the name, then the amount.", "Press a key.");

  std::string name(20, ' ');
  double amount = 0;
  console.output().write_text(10, 10, "Received from:");
  console.fields().create_field(&name, "XXXXXXXXXXXXXXXXXXXX");
  console.output().write_text(12, 10, "Amount:       ");
  console.fields().create_field(&amount, "99,999.99");
  try {
    console.fields().edit_fields();
    if (library.P_READY()) {
      print_receipt(console, name, amount);
      console.output().write_text(14, 10, "Receipt printed.");
    } else {
      console.output().write_text(14, 10, "Nothing printed.");
    }
    console.output().write_text(16, 10, "Press a key to end.");
    console.type_ahead().INKEY(0);
  } catch (const ira::console::ProgramEnd&) {
    // The user ended the program at the printer's retry prompt.
  }
  console.clear_screen();
  return 0;
}
