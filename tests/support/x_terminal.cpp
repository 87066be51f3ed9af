/*
 * Runs a real terminal program on an X display of its own, types at it and reads its screen back.
 * XServer starts Xvfb and learns its display number; RealTerminal starts the chosen terminal there
 * with a session script, sends keys through xdotool, and gets the screen as text from a dump or as
 * pixels from ImageMagick's import. The processes hand most results over as files in the session's
 * directory, so much of the code waits for a file to appear or to stop growing. The X server has
 * to keep running for as long as a terminal uses it.
 */
#include "x_terminal.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <iterator>
#include <thread>

#include "pane_capture.h"
#include "shell_text.h"

namespace ira::testing {
namespace {

using namespace std::chrono_literals;
namespace fs = std::filesystem;

// Crisp glyphs of one colour, so that a cell's pixels are its two colours.
constexpr const char* kFont = "DejaVu Sans Mono:pixelsize=14:antialias=false";

// A missing or unreadable file gives an empty string, which callers take as "nothing there".
std::string slurp(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

bool on_path(const std::string& program) {
  return run("command -v " + quote(program) + " >/dev/null 2>&1 && echo yes") == "yes\n";
}

// Waits for a process started here, `limit` at most; true once it has ended.
bool reap(pid_t pid, std::chrono::milliseconds limit) {
  const auto end = std::chrono::steady_clock::now() + limit;
  // The test comes after the body, so the process is checked at least once whatever the limit.
  do {
    int status = 0;
    const pid_t r = ::waitpid(pid, &status, WNOHANG);
    // An error, such as no such child, also counts as ended: waiting longer could not change it.
    if (r == pid || r < 0) return true;
    std::this_thread::sleep_for(10ms);
  } while (std::chrono::steady_clock::now() < end);
  return false;
}

// Ends a process group started here: politely, then for sure.
void end_group(pid_t leader) {
  // Without this guard a leader of 0 would signal the tests' own process group, and -1 would
  // become process 1.
  if (leader <= 0) return;
  ::kill(-leader, SIGTERM);
  if (!reap(leader, 2s)) {
    ::kill(-leader, SIGKILL);
    // Collects the killed leader, so that it does not stay behind as a zombie.
    reap(leader, 2s);
  }
}

// The rows of a dump, at most the screen's 25, carriage returns left out.
std::vector<std::string> rows_of(const std::string& text) {
  std::vector<std::string> rows(1);
  for (char c : text) {
    if (c == '\n')
      rows.emplace_back();
    else if (c != '\r')
      rows.back() += c;
  }
  // The newline that ends the last row opens an empty one, dropped here: "a\nb\n" gives two rows.
  // An empty text gives no rows, which wait_for_shown reads as a failed dump.
  if (rows.back().empty()) rows.pop_back();
  return rows;
}

// Polls until `path` exists with a size that stays the same for one poll; its
// content, or nothing after `limit`.
std::optional<std::string> settled_file(const std::function<std::optional<fs::path>()>& find,
                                        std::chrono::milliseconds limit = 5s) {
  const auto end = std::chrono::steady_clock::now() + limit;
  std::uintmax_t last = 0;
  while (std::chrono::steady_clock::now() < end) {
    std::this_thread::sleep_for(30ms);
    // Looked up again on each poll, since the file may not exist yet and its full name may be
    // unknown beforehand.
    const auto path = find();
    std::error_code ec;
    if (!path) continue;
    const std::uintmax_t size = fs::file_size(*path, ec);
    if (ec || size == 0) continue;
    // Sizes of 0, 1200, 2050 and 2050 on successive polls return at the fourth. An empty file
    // never counts as settled.
    if (size == last) {
      std::string content = slurp(*path);
      // Removed so that the next dump cannot be answered with this one.
      fs::remove(*path, ec);
      return content;
    }
    last = size;
  }
  return std::nullopt;
}

}  // namespace

XServer::XServer() {
  int fds[2];
  if (::pipe(fds) != 0) {
    failure_ = "no pipe for Xvfb's display number";
    return;
  }
  pid_ = ::fork();
  // The child keeps the pipe's write end open across exec and passes its number to Xvfb.
  if (pid_ == 0) {
    ::close(fds[0]);
    const int null = ::open("/dev/null", O_RDWR);
    ::dup2(null, 0);
    ::dup2(null, 1);
    ::dup2(null, 2);
    const std::string fd = std::to_string(fds[1]);
    // -displayfd: the server takes the first free display and writes its number.
    ::execlp("Xvfb", "Xvfb", "-displayfd", fd.c_str(), "-nolisten", "tcp", "-screen", "0",
             "800x600x24", static_cast<char*>(nullptr));
    ::_exit(127);
  }
  ::close(fds[1]);
  // The parent's write end is closed by now, so if Xvfb dies no writer is left and the read below
  // ends the loop early instead of using up the 10 s. A failed fork ends the same way.
  std::string number;
  pollfd p{fds[0], POLLIN, 0};
  const auto end = std::chrono::steady_clock::now() + 10s;
  while (std::chrono::steady_clock::now() < end && ::poll(&p, 1, 100) >= 0) {
    // The 100 ms poll timed out with nothing to read; go round to check the clock.
    if ((p.revents & (POLLIN | POLLHUP)) == 0) continue;
    char c;
    // The newline marks the number as complete: "12" and a newline become display ":12".
    if (::read(fds[0], &c, 1) != 1 || c == '\n') break;
    number += c;
  }
  ::close(fds[0]);
  if (number.empty()) {
    failure_ = "Xvfb gave no display number within 10 s";
    return;
  }
  display_ = ":" + number;
}

XServer::~XServer() {
  // Covers a failed pipe or fork. Xvfb got no session of its own, so the signal goes to its pid
  // alone and not to a group as in end_group.
  if (pid_ <= 0) return;
  ::kill(pid_, SIGTERM);
  if (!reap(pid_, 2s)) {
    ::kill(pid_, SIGKILL);
    reap(pid_, 2s);
  }
}

std::string missing_for(TerminalProgram program) {
  // Pairs of the command to look for and the package that brings it, as the names can differ: a
  // missing st is reported as "st (apt-get install stterm)".
  std::vector<std::pair<std::string, std::string>> needed = {
      {"Xvfb", "xvfb"}, {"xdotool", "xdotool"}, {"import", "imagemagick"}};
  switch (program) {
    case TerminalProgram::kXterm:
      needed.emplace_back("xterm", "xterm");
      break;
    case TerminalProgram::kRxvtUnicode:
      needed.emplace_back("urxvt", "rxvt-unicode");
      break;
    case TerminalProgram::kSt:
      needed.emplace_back("st", "stterm");
      break;
    case TerminalProgram::kGnuScreen:
      needed.emplace_back("xterm", "xterm");
      needed.emplace_back("screen", "screen");
      break;
    case TerminalProgram::kTmux:
      needed.emplace_back("xterm", "xterm");
      needed.emplace_back("tmux", "tmux");
      break;
  }
  std::string missing;
  for (const auto& [command, package] : needed)
    if (!on_path(command))
      missing += (missing.empty() ? "" : ", ") + command + " (apt-get install " + package + ")";
  return missing.empty() ? "" : "not installed: " + missing;
}

RealTerminal::RealTerminal(const XServer& x, Options options, const fs::path& dir)
    : options_(std::move(options)), dir_(dir), display_(x.display()) {
  // The session writes the window's id, which each of these terminals hands its
  // shell (GNU screen and tmux pass on the xterm's), then runs the command.
  std::ofstream(dir_ / "session.sh")
      << "printf '%s\\n' \"$WINDOWID\" > windowid.part && mv windowid.part windowid\n"
      << options_.command << "\n";
  // The script's stream was a temporary, so the file is closed and complete before a terminal runs
  // it. The script renames the id file into place, so the wait below never sees it half written.
  const std::string session = "sh " + quote((dir_ / "session.sh").string());
  // Shared by plain xterm and the two multiplexers shown inside one. The inner command comes last
  // and unquoted because -e takes all remaining words as the program and its arguments.
  const auto xterm = [&](const std::string& term, const std::string& inner) {
    return "xterm -geometry 80x25+0+0 -b 0 -bg black -fg white -fa " + quote(kFont) + " -tn " +
           quote(term) + " -xrm " +
           quote("XTerm*printFileImmediate: " + (dir_ / "xterm-dump").string()) +
           " -xrm 'XTerm*printOptsImmediate: 1'" + " -xrm " +
           quote("XTerm*VT100.translations: #override <Key>F12: print-immediate()") + " -e " +
           inner;
  };
  std::string command;
  switch (options_.program) {
    case TerminalProgram::kXterm:
      command = xterm(options_.term, session);
      break;
    case TerminalProgram::kRxvtUnicode: {
      // The print command is run by a second shell, so its paths are quoted for that shell and the
      // whole is quoted again for the one that starts urxvt. The rename makes the dump appear
      // complete.
      const std::string dump = (dir_ / "rxvt-dump").string();
      command = "urxvt -geometry 80x25+0+0 -b 0 +sb -bg black -fg white -fn " +
                quote(std::string("xft:") + kFont) + " -print-pipe " +
                quote("cat > " + quote(dump + ".part") + " && mv " + quote(dump + ".part") + " " +
                      quote(dump)) +
                " -e " + session;
      break;
    }
    case TerminalProgram::kSt:
      // The -o file records the program's output and also receives the printed screen; st_dump
      // tells the two apart by position.
      command = "st -g 80x25+0+0 -f " + quote(kFont) + " -o " + quote((dir_ / "st-io").string()) +
                " -e " + session;
      break;
    case TerminalProgram::kGnuScreen:
      // No screenrc: GNU screen's own defaults, the alternate screen off among them.
      command = xterm("xterm-256color", "screen -c /dev/null -S ira60 " + session);
      break;
    case TerminalProgram::kTmux:
      // The socket in the session's directory keeps this server apart from any the user runs, and
      // lets dump and the destructor address it.
      command = xterm("xterm-256color", "tmux -S " + quote((dir_ / "tmux.sock").string()) +
                                            " -f /dev/null start-server \\; set -g status off \\; "
                                            "new-session " +
                                            quote(session));
      break;
  }
  fs::create_directories(dir_ / "screens");
  // GNU screen refuses a socket directory that others can enter.
  fs::permissions(dir_ / "screens", fs::perms::owner_all);
  pid_ = ::fork();
  // The child's setsid makes pid_ the leader of a new process group, which end_group needs to
  // reach the terminal and what it started. Environment changes after the fork stay in the child.
  if (pid_ == 0) {
    ::setsid();
    const int null = ::open("/dev/null", O_RDONLY);
    const int log = ::open((dir_ / "terminal.log").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    ::dup2(null, 0);
    ::dup2(log, 1);
    ::dup2(log, 2);
    // The session script writes windowid relative to the current directory, so it must start in
    // this one.
    if (::chdir(dir_.c_str()) != 0) ::_exit(127);
    ::setenv("DISPLAY", display_.c_str(), 1);
    ::setenv("LANG", "C.UTF-8", 1);
    ::setenv("LC_ALL", "C.UTF-8", 1);
    // No resource file, screenrc or multiplexer of the user's.
    ::setenv("HOME", dir_.c_str(), 1);
    ::setenv("SCREENDIR", (dir_ / "screens").c_str(), 1);
    ::unsetenv("TMUX");
    ::unsetenv("STY");
    ::unsetenv("WINDOWID");
    ::unsetenv("XENVIRONMENT");
    ::execl("/bin/sh", "sh", "-c", command.c_str(), static_cast<char*>(nullptr));
    ::_exit(127);
  }
  const auto end = std::chrono::steady_clock::now() + 10s;
  while (std::chrono::steady_clock::now() < end && !fs::exists(dir_ / "windowid"))
    std::this_thread::sleep_for(20ms);
  std::string id = slurp(dir_ / "windowid");
  while (!id.empty() && id.back() == '\n') id.pop_back();
  // The id goes unquoted into shell commands, so only a plain decimal number is accepted.
  // Otherwise, or when no id came within 10 s, window_ stays as it was and no error is raised;
  // log() holds what the terminal printed.
  if (id.empty() || id.find_first_not_of("0123456789") != std::string::npos) return;
  // xdotool's key presses go to whichever window has the focus, so it must be set before any
  // typing; --sync waits until it is.
  run(x_command("xdotool windowfocus --sync " + id));
  window_ = id;
}

RealTerminal::~RealTerminal() {
  // The multiplexers' servers leave the terminal's process group: ended by name.
  if (options_.program == TerminalProgram::kGnuScreen)
    run("env SCREENDIR=" + quote((dir_ / "screens").string()) +
        " timeout 5 screen -S ira60 -X quit >/dev/null 2>&1");
  if (options_.program == TerminalProgram::kTmux)
    run("timeout 5 tmux -S " + quote((dir_ / "tmux.sock").string()) +
        " kill-server >/dev/null 2>&1");
  // Last, once the multiplexer's server has been told to quit; each of those requests is cut off
  // after 5 s so that a stuck server cannot hold up the end.
  end_group(pid_);
}

std::string RealTerminal::log() const {
  return slurp(dir_ / "terminal.log");
}

std::string RealTerminal::x_command(const std::string& command) const {
  // Sets DISPLAY for this one command, leaving the test process's environment alone, and ends a
  // command that hangs after 10 s.
  return "env DISPLAY=" + quote(display_) + " timeout 10 " + command + " 2>&1";
}

void RealTerminal::type(const std::string& text) const {
  // The -- lets a text that begins with a dash be typed rather than read as an option. At 30 ms a
  // character, the 10 s limit of x_command leaves room for about 300 characters a call.
  run(x_command("xdotool type --delay 30 -- " + quote(text)));
}

void RealTerminal::key(const std::string& name) const {
  run(x_command("xdotool key -- " + quote(name)));
}

std::vector<std::string> RealTerminal::xterm_dump() const {
  // print-immediate writes to the prefix with a time stamp after it.
  key("F12");
  const auto found = settled_file([&]() -> std::optional<fs::path> {
    // Matches on the prefix, as the time stamp cannot be known. This relies on settled_file
    // removing each dump it has read.
    for (const auto& e : fs::directory_iterator(dir_))
      if (e.path().filename().string().rfind("xterm-dump", 0) == 0) return e.path();
    return std::nullopt;
  });
  return found ? rows_of(*found) : std::vector<std::string>{};
}

std::vector<std::string> RealTerminal::rxvt_dump() const {
  // Print pipes the screen into the print-pipe command, which renames it whole.
  key("Print");
  const fs::path path = dir_ / "rxvt-dump";
  const auto found = settled_file([&]() -> std::optional<fs::path> {
    if (fs::exists(path)) return path;
    return std::nullopt;
  });
  return found ? rows_of(*found) : std::vector<std::string>{};
}

std::vector<std::string> RealTerminal::st_dump() const {
  // Shift+Print appends the screen to the file that also records the program's
  // output: the rows are what comes after the press.
  const fs::path path = dir_ / "st-io";
  std::error_code ec;
  // Must be measured before the key press. If the file is missing this is the largest value of its
  // type, which no later size exceeds, so the result is empty after 5 s.
  const std::uintmax_t before = fs::file_size(path, ec);
  key("shift+Print");
  const auto end = std::chrono::steady_clock::now() + 5s;
  std::uintmax_t last = before;
  while (std::chrono::steady_clock::now() < end) {
    std::this_thread::sleep_for(30ms);
    const std::uintmax_t size = fs::file_size(path, ec);
    if (ec || size <= before) continue;
    if (size == last) {
      const std::string all = slurp(path);
      auto rows = rows_of(all.substr(before));
      // Output that arrives between the measurement and the dump stands in front of it. Keeping
      // the last 25 rows cuts that off: of 27 rows the first two go.
      if (rows.size() > ScreenPicture::kRows)
        rows.erase(rows.begin(), rows.end() - ScreenPicture::kRows);
      return rows;
    }
    last = size;
  }
  return {};
}

std::vector<std::string> RealTerminal::dump() const {
  switch (options_.program) {
    case TerminalProgram::kXterm:
      return xterm_dump();
    case TerminalProgram::kRxvtUnicode:
      return rxvt_dump();
    case TerminalProgram::kSt:
      return st_dump();
    case TerminalProgram::kGnuScreen:
      // GNU screen's hardcopy keeps the low byte of a character only and the line
      // drawing set's letters: what the xterm it shows in has on its screen is the
      // screen as seen.
      return xterm_dump();
    case TerminalProgram::kTmux:
      // tmux answers directly over its socket, so no key is pressed and no file awaited.
      return rows_of(shown_text(run("timeout 5 tmux -S " + quote((dir_ / "tmux.sock").string()) +
                                    " capture-pane -p -e -N 2>/dev/null")));
  }
  return {};
}

std::optional<ScreenPicture> RealTerminal::picture() const {
  const std::string path = (dir_ / "shot.ppm").string();
  std::optional<ScreenPicture> last;
  for (int tries = 0; tries < 40; ++tries) {
    run(x_command("import -depth 8 -window " + window_ + " ppm:" + quote(path)));
    auto shot = ScreenPicture::read(path);
    // Two equal shots in a row mean the window has stopped changing; a single one might catch it
    // half painted.
    if (shot && last && *shot == *last) return shot;
    // A failed shot clears last, so the two equal ones must directly follow each other.
    last = std::move(shot);
    std::this_thread::sleep_for(50ms);
  }
  // After 40 tries the latest shot is returned even though it never settled, or nothing if that
  // one could not be read.
  return last;
}

bool RealTerminal::wait_for_shown(const std::string& text, bool shown,
                                  std::chrono::milliseconds limit) const {
  const auto end = std::chrono::steady_clock::now() + limit;
  do {
    const std::vector<std::string> rows = dump();
    bool found = false;
    // Each row is searched by itself, so a text that wraps onto the next row is not found.
    for (const std::string& row : rows) found = found || row.find(text) != std::string::npos;
    // An empty dump proves nothing: without this check, waiting for a text to go would succeed
    // whenever a dump failed. The limit is checked only between dumps, so a slow dump can overrun
    // it.
    if (!rows.empty() && found == shown) return true;
    std::this_thread::sleep_for(50ms);
  } while (std::chrono::steady_clock::now() < end);
  return false;
}

bool RealTerminal::wait_for_text(const std::string& text, std::chrono::milliseconds limit) const {
  return wait_for_shown(text, true, limit);
}

bool RealTerminal::wait_until_gone(const std::string& text, std::chrono::milliseconds limit) const {
  return wait_for_shown(text, false, limit);
}

}  // namespace ira::testing
