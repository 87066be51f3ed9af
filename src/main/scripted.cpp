#include "main/scripted.h"

#include <cctype>
#include <chrono>
#include <string>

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

// Reads the digits before the point from `i` on; their number, or std::nullopt
// when commas (allowed where the picture has one, as the field shows them) do
// not stand between groups of three digits, the first of one to three ("2,000").
std::optional<int> whole_digits(std::string_view text, bool separators, std::size_t& i) {
  int digits = 0;
  int group = 0;
  bool grouped = false;
  for (; i < text.size(); ++i) {
    if (std::isdigit(static_cast<unsigned char>(text[i]))) {
      ++digits, ++group;
    } else if (separators && text[i] == ',') {
      if (group == 0 || group > 3 || (grouped && group != 3)) return std::nullopt;
      grouped = true;
      group = 0;
    } else {
      break;
    }
  }
  if (grouped && group != 3) return std::nullopt;
  return digits;
}

}  // namespace

std::optional<double> field_value(std::string_view text, std::string_view picture) {
  const std::size_t point = picture.find('.');
  int before = 0;
  int after = 0;
  for (std::size_t i = 0; i < picture.size(); ++i) {
    if (console::is_number_placeholder(picture[i]))
      ++(point != std::string_view::npos && i > point ? after : before);
  }
  // A sign takes a place of its own, as when it is typed into the field.
  std::size_t i = 0;
  int places = 0;
  if (i < text.size() && (text[i] == '+' || text[i] == '-')) ++i, ++places;
  const std::optional<int> digits =
      whole_digits(text, picture.find(',') != std::string_view::npos, i);
  if (!digits) return std::nullopt;
  places += *digits;
  int decimals = 0;
  if (i < text.size() && text[i] == '.') {
    if (point == std::string_view::npos) return std::nullopt;
    ++i;
    while (i < text.size() && std::isdigit(static_cast<unsigned char>(text[i]))) ++i, ++decimals;
  }
  if (i != text.size() || *digits + decimals == 0) return std::nullopt;
  if (places > before || decimals > after) return std::nullopt;
  std::string plain(text);
  std::erase(plain, ',');
  return console::text_to_number(plain);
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
