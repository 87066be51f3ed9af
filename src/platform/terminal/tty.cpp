/*
 * Finds the terminal's descriptors, derives the raw modes, asks for the window size and judges
 * whether TERM's entry is good enough. The judgement has two steps: term_facts() gathers what is
 * known, and refusal() turns the first fact that rules the terminal out into a message.
 */
#include "platform/terminal/tty.h"

#include <fcntl.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>

#include "platform/quoting.h"

namespace ira::platform::terminal {

TtyChoice open_tty() {
  TtyChoice choice;
  const bool in_tty = ::isatty(STDIN_FILENO) == 1;
  const bool out_tty = ::isatty(STDOUT_FILENO) == 1;
  if (in_tty && out_tty) {
    choice.fds = TtyFds{STDIN_FILENO, STDOUT_FILENO, false};
    return choice;
  }
  // O_NOCTTY keeps the open from giving the process a controlling terminal, and O_CLOEXEC keeps
  // the descriptor out of programs it executes.
  const int fd = ::open("/dev/tty", O_RDWR | O_NOCTTY | O_CLOEXEC);
  if (fd < 0) {
    const char* which = !in_tty && !out_tty ? "standard input and output are"
                        : !in_tty           ? "standard input is"
                                            : "standard output is";
    choice.problem = std::string(which) + " not a terminal and /dev/tty cannot be opened (" +
                     std::strerror(errno) + ")";
    return choice;
  }
  choice.fds = TtyFds{fd, fd, true};
  return choice;
}

void close_tty(const TtyFds& fds) {
  // Both directions share one descriptor when /dev/tty was opened, so a single close is enough;
  // standard input and output are left open.
  if (fds.opened && fds.in >= 0) ::close(fds.in);
}

termios program_modes(const termios& user) {
  termios modes = user;
  modes.c_iflag &= ~static_cast<tcflag_t>(IGNBRK | BRKINT | PARMRK | ISTRIP | INLCR | IGNCR |
                                          ICRNL | IXON | IXOFF | IUCLC | IMAXBEL);
  modes.c_oflag &= ~static_cast<tcflag_t>(OPOST);
  // Without ISIG, Ctrl+C arrives as byte 0x03, which TerminalKeyboard::read() looks for, instead
  // of raising a signal.
  modes.c_lflag &= ~static_cast<tcflag_t>(ECHO | ECHONL | ICANON | ISIG | IEXTEN);
  // CSIZE masks the whole character-size field, which must be cleared before CS8 is set in it.
  modes.c_cflag = (modes.c_cflag & ~static_cast<tcflag_t>(CSIZE | PARENB)) | CS8;
  modes.c_cc[VMIN] = 1;
  modes.c_cc[VTIME] = 0;
  return modes;
}

std::optional<std::pair<int, int>> window_size(int fd) {
  winsize size{};
  // A zero row or column count means the size is unknown, so it is treated like a failed call and
  // read_size() can fall back.
  if (::ioctl(fd, TIOCGWINSZ, &size) != 0 || size.ws_row == 0 || size.ws_col == 0) {
    return std::nullopt;
  }
  return std::pair<int, int>{size.ws_row, size.ws_col};
}

TermFacts term_facts(const Terminfo* entry, int load_error) {
  TermFacts facts;
  facts.term = std::getenv("TERM");
  if (facts.term == nullptr || facts.term[0] == '\0') return facts;
  if (entry == nullptr) {
    // 1: found, but a printing terminal; 0: not found.
    facts.known = facts.hardcopy = load_error == 1;
    return facts;
  }
  facts.known = true;
  facts.hardcopy = entry->flag("hc");
  // A cup that cannot be filled in with numbers, or gives nothing, cannot place it.
  facts.cursor_addressing = !format_capability(entry->text("cup"), 1, 1).empty();
  return facts;
}

// The order matters: a printing terminal whose entry failed to load has cursor_addressing false as
// well, and must be reported as printing.
std::optional<std::string> refusal(const TermFacts& facts) {
  const std::string prefix = "ira60: cannot use this terminal: ";
  if (facts.term == nullptr || facts.term[0] == '\0') return prefix + "TERM is not set";
  const std::string term = "TERM=" + quoted_text(facts.term);
  if (!facts.known) return prefix + term + " has no terminfo entry";
  if (facts.hardcopy) return prefix + term + " is a printing terminal";
  if (!facts.cursor_addressing) return prefix + term + " cannot move the cursor";
  return std::nullopt;
}

}  // namespace ira::platform::terminal
