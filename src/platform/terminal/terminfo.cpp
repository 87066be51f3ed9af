#include "platform/terminal/terminfo.h"

#define NCURSES_NOMACROS
#include <curses.h>
#include <term.h>

#include <cctype>
#include <cstring>

namespace ira::platform::terminal {
namespace {

// tigetstr answers (char*)-1 for a name that is not a string capability.
bool present(const char* value) {
  return value != nullptr && value != reinterpret_cast<const char*>(-1);
}

}  // namespace

std::string strip_padding(const char* capability) {
  std::string out;
  if (!present(capability)) return out;
  for (const char* p = capability; *p != '\0'; ++p) {
    if (p[0] == '$' && p[1] == '<') {
      const char* end = p + 2;
      while (*end != '\0' && *end != '>') ++end;
      if (*end == '>') {
        p = end;
        continue;
      }
    }
    out += *p;
  }
  return out;
}

namespace {

// What follows a % at `at`: where its last character is, and whether it reads
// a string parameter or asks for a field too wide.
struct Directive {
  std::size_t last = 0;
  bool fits = true;
};

// A printf conversion: flags (+ and - only after a colon, else they are the
// operators), width[.precision], then d, o, x, X or s.
Directive printf_conversion(const std::string& capability, std::size_t at) {
  std::size_t j = at;
  const char* flags = "# ";
  if (capability[j] == ':') {
    ++j;
    flags = "-+# ";
  }
  while (j < capability.size() && std::strchr(flags, capability[j]) != nullptr) ++j;
  std::size_t digits = 0;
  while (j < capability.size() &&
         (std::isdigit(static_cast<unsigned char>(capability[j])) != 0 || capability[j] == '.')) {
    ++j;
    if (++digits > 3) return {j, false};  // a field of a thousand columns or more
  }
  if (j >= capability.size()) return {at, true};
  if (capability[j] == 's') return {j, false};
  return {std::strchr("doxX", capability[j]) != nullptr ? j : at, true};
}

Directive directive(const std::string& capability, std::size_t at) {
  switch (capability[at]) {
    case '\'':  // %'c': a character constant
      return {at + 2, true};
    case '{':  // %{nn}: a number constant
      return {capability.find('}', at) == std::string::npos ? capability.size()
                                                            : capability.find('}', at),
              true};
    case 'l':  // the length of a string parameter
      return {at, false};
    default:
      return printf_conversion(capability, at);
  }
}

}  // namespace

bool formats_numbers(const std::string& capability) {
  for (std::size_t i = 0; i < capability.size(); ++i) {
    if (capability[i] != '%' || i + 1 >= capability.size()) continue;
    const Directive d = directive(capability, i + 1);
    if (!d.fits) return false;
    i = d.last;
  }
  return true;
}

std::unique_ptr<Terminfo> Terminfo::load(const char* term_name, int fd, int* error) {
  TERMINAL* previous = cur_term;
  int status = 0;
  if (setupterm(term_name, fd, &status) != OK) {
    // A printing terminal's entry was read before it was refused: free it too.
    if (TERMINAL* failed = set_curterm(previous); failed != nullptr && failed != previous)
      del_curterm(failed);
    if (error != nullptr) *error = status;
    return nullptr;
  }
  // setupterm made the new entry current; the previous one stays current until
  // this one is looked at.
  TERMINAL* entry = set_curterm(previous);
  return std::unique_ptr<Terminfo>(new Terminfo(entry));
}

Terminfo::~Terminfo() {
  if (cur_term == entry_) set_curterm(nullptr);
  del_curterm(entry_);
}

void Terminfo::select() const {
  if (cur_term != entry_) set_curterm(entry_);
}

const char* Terminfo::raw(const char* name) const {
  select();
  const char* value = tigetstr(name);
  return present(value) ? value : nullptr;
}

std::string Terminfo::text(const char* name) const {
  std::string value = strip_padding(raw(name));
  if (value.size() > kMaxCapability) value.clear();
  return value;
}

int Terminfo::number(const char* name) const {
  select();
  const int value = tigetnum(name);
  return value < 0 ? -1 : value;
}

bool Terminfo::flag(const char* name) const {
  select();
  return tigetflag(name) > 0;
}

std::string format_capability(const std::string& capability, int p1, int p2) {
  if (capability.empty() || !formats_numbers(capability)) return {};
  std::string value = strip_padding(tiparm(capability.c_str(), p1, p2));
  if (value.size() > kMaxCapability) value.clear();
  return value;
}

}  // namespace ira::platform::terminal
