#include "main/scripted.h"

#include <cctype>
#include <chrono>

#include "console/console.h"
#include "console/format.h"
#include "main/program.h"
#include "main/projection.h"
#include "platform/posix/monotonic_clock.h"

namespace ira::main {

namespace {

// Nothing is shown: the report runs without a screen.
class NoDisplay final : public platform::Display {
 public:
  bool is_colour() const override { return true; }
  void present(const platform::Frame&) override {}
};

// No one types; a wait without limit (the printer-failure prompt) is answered N,
// which ends the report.
class NoKeyboard final : public platform::Keyboard {
 public:
  std::optional<int> next_key(std::optional<std::int64_t> deadline_cs) override {
    // A wait with a deadline gets no key at once, without letting the time pass.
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

// Counts the picture's places on each side of the point, then measures the text against them. With
// two places before and one after, "12.5" fits, while "-12" needs three before and "12.55" two
// after.
std::optional<double> field_value(std::string_view text, std::string_view picture) {
  const std::size_t point = picture.find('.');
  int before = 0;
  int after = 0;
  for (std::size_t i = 0; i < picture.size(); ++i) {
    // Without a point in the picture, every placeholder counts as a place before it.
    if (console::is_number_placeholder(picture[i]))
      ++(point != std::string_view::npos && i > point ? after : before);
  }
  // A sign takes a place of its own, as when it is typed into the field.
  std::size_t i = 0;
  int places = 0;
  if (i < text.size() && (text[i] == '+' || text[i] == '-')) ++i, ++places;
  int digits = 0;
  while (i < text.size() && std::isdigit(static_cast<unsigned char>(text[i])))
    ++i, ++places, ++digits;
  int decimals = 0;
  if (i < text.size() && text[i] == '.') {
    // Even a trailing point, as in "5.", is refused when the picture has none.
    if (point == std::string_view::npos) return std::nullopt;
    ++i;
    while (i < text.size() && std::isdigit(static_cast<unsigned char>(text[i]))) ++i, ++decimals;
  }
  // Anything left over, such as a blank, a comma or an exponent, is refused, and so are "", "-"
  // and "."; ".5" passes.
  if (i != text.size() || digits + decimals == 0) return std::nullopt;
  if (places > before || decimals > after) return std::nullopt;
  return console::text_to_number(text);
}

State state_for(const Inputs& inputs) {
  State s;
  s.YEARINT = inputs.rate;
  s.AGEBGN = inputs.age;
  s.BASE = inputs.contribution;
  if (inputs.single_deposit) s.BYPASS = 1;
  // Must follow the assignments above, since it tests the contribution and may replace it. A
  // contribution of 500 with a single deposit stays 500.
  apply_zero_contribution(s);
  return s;
}

std::string total_text(const Inputs& inputs) {
  return amount_text(project(state_for(inputs)).TOTVAL);
}

std::string amount_text(double amount) {
  // The wide field leaves room for large amounts; the leading blanks it brings are removed next.
  std::string text = console::number_to_text(amount, 255, 2);
  text.erase(0, text.find_first_not_of(' '));
  return text;
}

bool print_report(const Inputs& inputs, platform::Printer& printer) {
  NoDisplay display;
  NoKeyboard keyboard;
  platform::posix::MonotonicClock clock;
  NoFiles files;
  platform::Platform platform{display, keyboard, clock, printer, files};
  console::Console console(platform);
  screenlib::Library library(console);
  Program program(console, library);
  try {
    program.print_report_for(state_for(inputs));
  } catch (const console::ProgramEnd&) {
    // The console ends the program this way when a printer failure is answered with N.
    return false;
  }
  return true;
}

}  // namespace ira::main
