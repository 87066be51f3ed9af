#include "main/headless_report.h"

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>

#include "console/console.h"
#include "main/report.h"
#include "platform/posix/monotonic_clock.h"

namespace ira::main {

namespace {

// Nothing is shown: the report runs without a screen.
class NoDisplay final : public platform::Display {
 public:
  bool is_colour() const override { return true; }
  void present(const platform::Snapshot&) override {}
};

// No one types; a wait without limit (the printer-failure prompt) is answered N,
// which ends the report.
class NoKeyboard final : public platform::Keyboard {
 public:
  std::optional<int> next_key(std::optional<std::int64_t> deadline_cs) override {
    if (deadline_cs) return std::nullopt;
    return 'N';
  }
};

class NoFiles final : public platform::Files {
 public:
  bool exists(const std::string&) override { return false; }
  platform::ReadResult read_all(const std::string&, std::size_t) override { return 2; }  // ENOENT
};

}  // namespace

bool print_report(const Inputs& inputs, platform::Printer& printer) {
  NoDisplay display;
  NoKeyboard keyboard;
  platform::posix::MonotonicClock clock;
  NoFiles files;
  platform::Platform platform{display, keyboard, clock, printer, files};
  console::Console console(platform);
  State state = state_for(inputs);
  try {
    print_report_pages(console, state);
  } catch (const console::ProgramEnd&) {
    return false;
  }
  return true;
}

}  // namespace ira::main
