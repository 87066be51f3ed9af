#include "platform/terminal/opened_terminal.h"

#include <langinfo.h>

#include <clocale>
#include <cstring>
#include <optional>

namespace ira::platform::terminal {

OpenedTerminal::~OpenedTerminal() {
  close_tty(fds_);
}

TerminalOpening open_terminal() {
  // Only the character type: the rest of the program formats numbers itself
  // and must not pick up a decimal comma from the user's locale.
  std::setlocale(LC_CTYPE, "");
  const bool utf8 = std::strcmp(nl_langinfo(CODESET), "UTF-8") == 0;

  TtyChoice choice = open_tty();
  if (!choice.fds) return {nullptr, "ira60: needs a terminal: " + choice.problem};
  int load_error = 0;
  auto terminfo = Terminfo::load(nullptr, choice.fds->out, &load_error);
  if (const std::optional<std::string> why = refusal(term_facts(terminfo.get(), load_error))) {
    terminfo.reset();
    close_tty(*choice.fds);
    return {nullptr, *why};
  }
  return {std::make_unique<OpenedTerminal>(*choice.fds, std::move(terminfo), utf8), {}};
}

}  // namespace ira::platform::terminal
