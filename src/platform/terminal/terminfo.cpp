#include "platform/terminal/terminfo.h"

#define NCURSES_NOMACROS
#include <curses.h>
#include <term.h>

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
  return strip_padding(raw(name));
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
  if (capability.empty()) return {};
  return strip_padding(tiparm(capability.c_str(), p1, p2));
}

}  // namespace ira::platform::terminal
