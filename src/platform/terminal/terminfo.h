#pragma once

#include <cstddef>
#include <memory>
#include <string>

// The one way into the terminfo database for the whole terminal platform: an
// entry read with ncurses' terminfo library, its capabilities looked up by name.
struct term;  // ncurses' TERMINAL, kept out of this header

namespace ira::platform::terminal {

// The longest capability used: a screen's worth of bytes (80 x 25). A longer
// one, as written in the entry or once formatted, is taken as absent.
inline constexpr std::size_t kMaxCapability = 2000;

// A capability's text with terminfo delay marks ($<5>, $<2*/>) taken out.
std::string strip_padding(const char* capability);

// Whether a parameterised capability can be filled in with numbers: it asks for
// no string parameter (%s, %l), which would read a number as an address, and no
// field wider than a screen's worth.
bool formats_numbers(const std::string& capability);

// A terminfo entry. Lookups make it the library's current entry first, so
// several can be open at once (the tests read a few side by side).
class Terminfo {
 public:
  // Reads the entry of `term_name` (nullptr: $TERM) for a terminal on fd; null
  // when it cannot be used, with the library's reason in *error when given (1: a
  // printing terminal, 0: no such entry, -1: no database).
  static std::unique_ptr<Terminfo> load(const char* term_name, int fd, int* error = nullptr);
  ~Terminfo();
  Terminfo(const Terminfo&) = delete;
  Terminfo& operator=(const Terminfo&) = delete;

  // A string capability as the entry has it, delays included; nullptr when absent.
  const char* raw(const char* name) const;
  // A string capability without delays; empty when absent or longer than
  // kMaxCapability.
  std::string text(const char* name) const;
  // A numeric capability; -1 when absent.
  int number(const char* name) const;
  // A boolean capability.
  bool flag(const char* name) const;

 private:
  explicit Terminfo(::term* entry) : entry_(entry) {}
  void select() const;

  ::term* entry_;
};

// A parameterised capability with its parameters filled in (tiparm), delays taken
// out; empty when the capability is empty, asks for other than numbers
// (formats_numbers) or formats to more than kMaxCapability.
std::string format_capability(const std::string& capability, int p1, int p2 = 0);

}  // namespace ira::platform::terminal
