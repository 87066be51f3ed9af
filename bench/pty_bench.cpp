// Drives ira60, `dialog --inputbox` and `whiptail --inputbox` side by side, each in an
// 80 x 25 pseudo-terminal of its own with TERM=xterm-256color, the peers' box 8 x 40 in
// every figure, and prints one table of figures (min / median / max). Each figure the
// peers have too is judged against the best peer (the lowest median): the verdict
// gives ira60's median as a multiple of that peer's. The figures:
//
//   - bytes sent for the first digit typed into the entry field, for the second (in
//     ira60's field it crosses the comma), for a digit typed inside the field, for a
//     cursor key (Left and Right) and for Backspace;
//   - instructions per key under callgrind (digit and Backspace): each program runs
//     with a fixed key script of B + j * N rounds for j = 0..3; the difference of two
//     neighbouring runs divided by their 2 N extra keys is one figure per key;
//   - system calls under strace: those before the program first waits for a key, and
//     per key from runs of different length, as for the instructions;
//   - CPU time per key from the process's own run time in /proc/PID/schedstat (ns),
//     key by key, interleaved between the programs;
//   - bytes and time of the first paint of the entry screen (until output is quiet),
//     and the peak resident memory (VmHWM) at that moment;
//   - the first paint as bytes per painted non-blank cell (a cell showing a glyph
//     other than a blank), beside the peers', which paint far fewer cells;
//   - the first paint and ira60's whole worked session under several terminal types
//     and locales (xterm-256color in C.UTF-8, screen-256color, linux, vt100, and
//     xterm-256color in the C locale, whose character set is not UTF-8);
//   - ira60's own figures, which no peer has: closing its printer-not-ready box after
//     Escape (an animation of 0.2 s; the printer is a path in a missing directory, so
//     no real printer is involved), and the bytes of the whole worked session with the
//     time they take at 9,600 baud.
//
// The output goes through a terminal emulator (libvterm), which also produces the key
// sequences the terminal would send in its current mode. Every key is checked on the
// emulated screen (the digit appears at the cursor, the cursor moves), and each key
// waits for that and for quiet output before the next, so a program that ignores keys
// or batches them cannot be measured. A program, valgrind or strace that is not
// installed leaves its column or row empty and says so.
//
// Every timing figure comes from at least kTimedRuns runs, the programs taking turns,
// and is shown with its spread; a verdict is given only where the spread stays on
// one side of the target (ira60's worst run against the best peer's best, and
// ira60's best against the peer's worst), else the figure is "too noisy to judge".
//
//   pty_bench IRA60_BINARY [ROUNDS]     (a round is a digit, Left, Right, Backspace)
#include <poll.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vterm.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <optional>
#include <sstream>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "pty_driver.h"

extern char** environ;

namespace {

using Clock = std::chrono::steady_clock;
using std::chrono::milliseconds;

constexpr int kRows = ira::testing::kPtyRows;  // the test kit's pseudo-terminal
constexpr int kColumns = ira::testing::kPtyColumns;
constexpr int kPaintRuns = 15;
constexpr int kTimedRuns = 5;   // runs of the key figures, the programs taking turns
constexpr int kConfigRuns = 5;  // first paints under each terminal type and locale
constexpr int kClosings = 7;
constexpr int kWarmUpRounds = 2;
constexpr int kCallgrindBase = 3;    // rounds every callgrind run has
constexpr int kCallgrindExtra = 20;  // rounds added from one run to the next
constexpr int kCallgrindRuns = 4;
constexpr int kStraceRuns = 3;  // of kCallgrindBase + j * kCallgrindExtra rounds
// A system call that takes this long is the program waiting for the first key.
constexpr double kWaitSeconds = 0.1;
constexpr int kBaud = 9600;  // 8N1: ten bits a byte
constexpr const char* kBoxRows = "8";
constexpr const char* kBoxColumns = "40";
constexpr milliseconds kKeyQuiet{10};
constexpr milliseconds kPaintQuiet{150};
constexpr milliseconds kBoxQuiet{300};
constexpr milliseconds kFrameGap{3};  // output bursts further apart are separate frames
// Nowhere: the printer's directory does not exist, so ira60's printer is not ready.
constexpr const char* kMissingPrinter = "IRA60_PRINTER=/nonexistent-pty-bench-dir/printer";

// Milliseconds from `a` to `b`.
double ms_between(Clock::time_point a, Clock::time_point b) {
  return std::chrono::duration<double, std::milli>(b - a).count();
}

// The executable `name` would run as, searched in PATH; empty when there is none.
std::string find_program(const std::string& name) {
  if (name.find('/') != std::string::npos) return access(name.c_str(), X_OK) == 0 ? name : "";
  const char* path = std::getenv("PATH");
  std::istringstream dirs(path ? path : "/usr/bin:/bin");
  std::string dir;
  while (std::getline(dirs, dir, ':')) {
    const std::string candidate = (dir.empty() ? "." : dir) + "/" + name;
    if (access(candidate.c_str(), X_OK) == 0) return candidate;
  }
  return "";
}

// A terminal type and a locale the programs run under.
struct Config {
  const char* term = "xterm-256color";
  const char* lang = "C.UTF-8";
  bool utf8 = true;  // the locale's character set
};

// This process's environment for a child: the terminal type and the locale are
// fixed, colour is not switched off, the peers' own colour settings are left out, and
// `extra` is added.
std::vector<std::string> child_environment(const std::vector<std::string>& extra,
                                           const Config& config) {
  std::vector<std::string> env;
  for (char** e = environ; *e; ++e) {
    const std::string_view v(*e);
    if (v.starts_with("TERM=") || v.starts_with("LANG=") || v.starts_with("LC_") ||
        v.starts_with("NO_COLOR=") || v.starts_with("LINES=") || v.starts_with("COLUMNS=") ||
        v.starts_with("IRA60_") || v.starts_with("DIALOGRC=") || v.starts_with("NEWT_COLORS") ||
        v.starts_with("NCURSES_") || v.starts_with("TMUX") || v.starts_with("STY="))
      continue;
    env.emplace_back(v);
  }
  env.emplace_back(std::string("TERM=") + config.term);
  env.emplace_back(std::string("LANG=") + config.lang);
  env.insert(env.end(), extra.begin(), extra.end());
  return env;
}

// What one read of a program's output brought.
struct Output {
  std::size_t bytes = 0;
  Clock::time_point first{};  // first byte
  Clock::time_point last{};   // last byte
  int frames = 0;             // bursts of output at least kFrameGap apart
  bool reached = false;       // the awaited screen state came
  bool ended = false;         // the program closed the terminal
};

// A program in a pseudo-terminal of its own, its output replayed in an emulator.
class Session {
 public:
  // Starts `path` with `argv` and `env` in an 80 x 25 pseudo-terminal.
  Session(const std::string& path, const std::vector<std::string>& argv,
          const std::vector<std::string>& env, bool utf8)
      : vt_(vterm_new(kRows, kColumns)) {
    vterm_set_utf8(vt_, utf8 ? 1 : 0);
    vterm_output_set_callback(vt_, &Session::to_program, this);
    screen_ = vterm_obtain_screen(vt_);
    vterm_screen_enable_altscreen(screen_, 1);
    vterm_screen_reset(screen_, 1);
    // Built before the fork: the child may only exec.
    std::vector<char*> args, envp;
    for (const auto& a : argv) args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    for (const auto& e : env) envp.push_back(const_cast<char*>(e.c_str()));
    envp.push_back(nullptr);
    started_ = Clock::now();
    const ira::testing::PtyChild child = ira::testing::fork_on_pty(/*controlling=*/true);
    pid_ = child.pid;
    fd_ = child.master;
    if (pid_ == 0) {
      execve(path.c_str(), args.data(), envp.data());
      _exit(127);
    }
  }
  ~Session() {
    stop(SIGTERM, milliseconds(2000));
    if (fd_ >= 0) close(fd_);
    vterm_free(vt_);
  }
  Session(const Session&) = delete;
  Session& operator=(const Session&) = delete;

  // When the session was started.
  Clock::time_point started() const { return started_; }

  // Reads output until `done` holds on the screen (checked once output has come) and
  // then until it has been quiet for `quiet` with the program asleep; gives up after
  // `limit`.
  Output read(const std::function<bool(const Session&)>& done, milliseconds quiet,
              milliseconds limit) {
    Output out;
    const auto give_up = Clock::now() + limit;
    for (;;) {
      const auto now = Clock::now();
      if (now >= give_up) break;
      const auto left = std::chrono::duration_cast<milliseconds>(give_up - now) + milliseconds(1);
      const int wait_ms =
          static_cast<int>(out.reached ? std::min(quiet, left).count() : left.count());
      pollfd p{fd_, POLLIN, 0};
      const int ready = poll(&p, 1, wait_ms);
      if (ready < 0 && errno == EINTR) continue;
      if (ready <= 0) {
        if (out.reached && busy()) continue;  // still working: more may come
        break;
      }
      char buf[65536];
      const ssize_t n = ::read(fd_, buf, sizeof buf);
      if (n <= 0) {
        out.ended = true;
        break;
      }
      const auto at = Clock::now();
      if (out.bytes == 0 || at - out.last >= kFrameGap) ++out.frames;
      if (out.bytes == 0) out.first = at;
      out.last = at;
      out.bytes += static_cast<std::size_t>(n);
      vterm_input_write(vt_, buf, static_cast<std::size_t>(n));
      if (!out.reached) out.reached = done(*this);
    }
    return out;
  }

  // Sends a key as the terminal would in its current mode.
  void key(VTermKey k) { vterm_keyboard_key(vt_, k, VTERM_MOD_NONE); }
  // Sends a typed character.
  void type(char32_t c) { vterm_keyboard_unichar(vt_, c, VTERM_MOD_NONE); }

  // The cursor on the emulated screen.
  VTermPos cursor() const {
    VTermPos pos;
    vterm_state_get_cursorpos(vterm_obtain_state(vt_), &pos);
    return pos;
  }
  // The glyph shown at (row, col); a blank for an empty cell.
  char32_t glyph(int row, int col) const {
    VTermScreenCell cell;
    if (!vterm_screen_get_cell(screen_, VTermPos{row, col}, &cell)) return U' ';
    return cell.chars[0] == 0 ? U' ' : cell.chars[0];
  }
  // A screen row as UTF-8 text.
  std::string row_text(int row) const {
    std::string s;
    for (int col = 0; col < kColumns; ++col) {
      const char32_t c = glyph(row, col);
      if (c == static_cast<char32_t>(-1)) continue;  // right half of a wide glyph
      if (c < 0x80) {
        s += static_cast<char>(c);
      } else if (c < 0x800) {
        s += static_cast<char>(0xC0 | (c >> 6));
        s += static_cast<char>(0x80 | (c & 0x3F));
      } else if (c < 0x10000) {
        s += static_cast<char>(0xE0 | (c >> 12));
        s += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        s += static_cast<char>(0x80 | (c & 0x3F));
      } else {
        s += static_cast<char>(0xF0 | (c >> 18));
        s += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
        s += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        s += static_cast<char>(0x80 | (c & 0x3F));
      }
    }
    return s;
  }
  // The cells that show a glyph other than a blank.
  int non_blank_cells() const {
    int n = 0;
    for (int row = 0; row < kRows; ++row)
      for (int col = 0; col < kColumns; ++col) {
        const char32_t c = glyph(row, col);
        if (c != U' ' && c != static_cast<char32_t>(-1)) ++n;
      }
    return n;
  }
  // True when some row shows `text`.
  bool shows(std::string_view text) const {
    for (int row = 0; row < kRows; ++row)
      if (row_text(row).find(text) != std::string::npos) return true;
    return false;
  }

  // The process's run time so far in ns (the scheduler's count, not clock ticks).
  long long cpu_ns() const {
    std::ifstream f("/proc/" + std::to_string(pid_) + "/schedstat");
    long long ns = 0;
    f >> ns;
    return ns;
  }
  // Peak resident memory so far in kB; -1 once the process has gone.
  long peak_kb() const {
    std::ifstream f("/proc/" + std::to_string(pid_) + "/status");
    std::string line;
    while (std::getline(f, line))
      if (line.rfind("VmHWM:", 0) == 0) return std::strtol(line.c_str() + 6, nullptr, 10);
    return -1;
  }
  // Sends `signal` and waits up to `limit` for the program to end, reading what it
  // writes meanwhile; then kills it.
  void stop(int signal, milliseconds limit) {
    if (pid_ <= 0 || reaped_) return;
    kill(pid_, signal);
    const auto give_up = Clock::now() + limit;
    while (!reaped_) {
      read([](const Session&) { return true; }, milliseconds(20), milliseconds(100));
      if (waitpid(pid_, &status_, WNOHANG) == pid_) reaped_ = true;
      if (!reaped_ && Clock::now() >= give_up) {
        kill(pid_, SIGKILL);
        waitpid(pid_, &status_, 0);
        reaped_ = true;
      }
    }
  }

 private:
  static void to_program(const char* bytes, std::size_t len, void* user) {
    const int fd = static_cast<Session*>(user)->fd_;
    while (len > 0) {
      const ssize_t n = write(fd, bytes, len);
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0) return;
      bytes += n;
      len -= static_cast<std::size_t>(n);
    }
  }
  // True while the process is runnable (it has not gone back to waiting).
  bool busy() const {
    std::ifstream f("/proc/" + std::to_string(pid_) + "/stat");
    std::string stat((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
    const std::size_t paren = stat.rfind(')');
    return paren != std::string::npos && paren + 2 < stat.size() && stat[paren + 2] == 'R';
  }

  VTerm* vt_;
  VTermScreen* screen_ = nullptr;
  pid_t pid_ = -1;
  int fd_ = -1;
  int status_ = 0;
  bool reaped_ = false;
  Clock::time_point started_{};
};

// A program under test: how to start it and what its entry screen shows.
struct Program {
  std::string name;
  std::string path;  // empty when not installed
  std::vector<std::string> args;
  std::vector<std::string> env;
  std::string ready_text;  // on screen once the entry field is ready

  // Starts the program, or `prefix` (at `prefix_path`) running it, in a session.
  std::unique_ptr<Session> start(const std::vector<std::string>& prefix = {},
                                 const std::string& prefix_path = "",
                                 const Config& config = {}) const {
    std::vector<std::string> argv = prefix;
    argv.push_back(path);
    argv.insert(argv.end(), args.begin(), args.end());
    return std::make_unique<Session>(prefix.empty() ? path : prefix_path, argv,
                                     child_environment(env, config), config.utf8);
  }
  // Waits for the entry screen; false when it did not come.
  bool await_entry(Session& s, milliseconds quiet, milliseconds limit,
                   Output* out = nullptr) const {
    const std::string text = ready_text;
    const Output o = s.read([text](const Session& t) { return t.shows(text); }, quiet, limit);
    if (out) *out = o;
    return o.reached;
  }
};

// kDigitOn: a digit after which the cursor may skip a cell (ira60's comma).
enum class Key { kDigit, kDigitOn, kLeft, kRight, kBackspace };

// The key's name, for messages.
const char* key_name(Key k) {
  switch (k) {
    case Key::kDigit:
    case Key::kDigitOn:
      return "digit";
    case Key::kLeft:
      return "Left";
    case Key::kRight:
      return "Right";
    case Key::kBackspace:
      return "Backspace";
  }
  return "?";
}

// The outcome of one key.
struct Press {
  bool ok = false;
  std::size_t bytes = 0;
  double cpu_us = 0;
  std::string failure;  // what the screen showed instead
};

// Presses `key` (typing `digit` for a digit; Backspace deletes `digit`) and waits
// until the screen shows its effect and the output is quiet.
Press press(Session& s, Key key, char32_t digit, milliseconds quiet, milliseconds limit) {
  const VTermPos at = s.cursor();
  std::function<bool(const Session&)> done;
  switch (key) {
    case Key::kDigit:
      done = [=](const Session& t) {
        const VTermPos c = t.cursor();
        return t.glyph(at.row, at.col) == digit && c.row == at.row && c.col == at.col + 1;
      };
      break;
    case Key::kDigitOn:
      done = [=](const Session& t) {
        const VTermPos c = t.cursor();
        return t.glyph(at.row, at.col) == digit && c.row == at.row && c.col > at.col;
      };
      break;
    case Key::kLeft:
    case Key::kRight: {
      const int col = at.col + (key == Key::kLeft ? -1 : 1);
      done = [=](const Session& t) {
        const VTermPos c = t.cursor();
        return c.row == at.row && c.col == col;
      };
      break;
    }
    case Key::kBackspace:
      done = [=](const Session& t) {
        const VTermPos c = t.cursor();
        return c.row == at.row && c.col == at.col - 1 && t.glyph(at.row, at.col - 1) != digit;
      };
      break;
  }
  const long long before = s.cpu_ns();
  switch (key) {
    case Key::kDigit:
    case Key::kDigitOn:
      s.type(digit);
      break;
    case Key::kLeft:
      s.key(VTERM_KEY_LEFT);
      break;
    case Key::kRight:
      s.key(VTERM_KEY_RIGHT);
      break;
    case Key::kBackspace:
      s.key(VTERM_KEY_BACKSPACE);
      break;
  }
  const Output out = s.read(done, quiet, limit);
  Press p;
  p.cpu_us = static_cast<double>(s.cpu_ns() - before) / 1000.0;
  p.bytes = out.bytes;
  p.ok = out.reached;
  if (!p.ok) {
    const VTermPos c = s.cursor();
    std::string name = key_name(key);
    if (key == Key::kDigit || key == Key::kDigitOn)
      name += " " + std::string(1, static_cast<char>(digit));
    p.failure = name + " at row " + std::to_string(at.row) + " col " + std::to_string(at.col) +
                ": the cursor went to row " + std::to_string(c.row) + " col " +
                std::to_string(c.col) + ", the row reads \"" + s.row_text(at.row) + "\"";
  }
  return p;
}

// Figures of one kind, collected run by run.
struct Series {
  std::vector<double> v;
  void add(double x) { v.push_back(x); }
  bool empty() const { return v.empty(); }
  double min() const { return *std::min_element(v.begin(), v.end()); }
  double max() const { return *std::max_element(v.begin(), v.end()); }
  double median() const {
    std::vector<double> s = v;
    std::sort(s.begin(), s.end());
    const std::size_t n = s.size();
    return n % 2 ? s[n / 2] : (s[n / 2 - 1] + s[n / 2]) / 2;
  }
};

// Everything measured of one program.
struct Figures {
  Series first_digit_bytes, second_digit_bytes;  // into the field just entered
  Series digit_bytes, left_bytes, right_bytes, backspace_bytes;
  Series edit_cpu_us, cursor_cpu_us;  // digit and Backspace; Left and Right
  Series instructions;
  Series startup_calls, calls_per_key;
  Series paint_bytes, paint_ms;
  Series paint_cells, paint_bytes_per_cell;  // non-blank cells of the first paint
  Series peak_kb;                            // at the first screen
  // ira60's own: its box closing; the whole worked session.
  Series close_bytes, close_ms, close_frames;
  Series session_bytes;
  int keys = 0, keys_ok = 0;
  std::vector<std::string> notes;  // failures and skips, printed under the table
  bool keys_failed = false;
};

// Adds the session's peak memory, when it can still be read, to `f`.
void add_peak(Figures& f, const Session& s) {
  const long kb = s.peak_kb();
  if (kb >= 0) f.peak_kb.add(static_cast<double>(kb));
}

// One run of `p` under a counting tool (`prefix`, at `tool`) with `rounds` digit +
// Backspace rounds; `count` reads the tool's file afterwards. nullopt (and a note)
// when the run or the count failed.
std::optional<long long> counted_run(
    const Program& p, const std::vector<std::string>& prefix, const std::string& tool,
    const char* tool_name, const std::string& file, int rounds,
    const std::function<std::optional<long long>(std::ifstream&)>& count, std::string* note) {
  {
    auto s = p.start(prefix, tool);
    if (!p.await_entry(*s, milliseconds(500), milliseconds(60000))) {
      *note = std::string("under ") + tool_name + " the entry screen did not come";
      return std::nullopt;
    }
    for (int i = 0; i < rounds; ++i) {
      const char32_t digit = U'1' + static_cast<char32_t>(i % 9);
      for (Key k : {Key::kDigit, Key::kBackspace}) {
        const Press r = press(*s, k, digit, milliseconds(30), milliseconds(20000));
        if (!r.ok) {
          *note = std::string("under ") + tool_name + ": " + r.failure;
          return std::nullopt;
        }
      }
    }
    s->stop(SIGTERM, milliseconds(60000));
  }
  std::ifstream f(file);
  const std::optional<long long> n = count(f);
  if (!n) *note = std::string(tool_name) + " wrote no count";
  return n;
}

// The user-space instruction total of a callgrind file.
std::optional<long long> callgrind_total(std::ifstream& f) {
  std::string line;
  while (std::getline(f, line))
    if (line.rfind("summary:", 0) == 0 || line.rfind("totals:", 0) == 0)
      return std::atoll(line.c_str() + line.find(':') + 1);
  return std::nullopt;
}

// The system calls of a strace -T file, one a line (signals and the exit are not calls).
std::optional<long long> strace_total(std::ifstream& f) {
  long long n = 0;
  std::string line;
  while (std::getline(f, line))
    if (!line.starts_with("---") && !line.starts_with("+++")) ++n;
  return n;
}

// The system calls before the first that took kWaitSeconds or longer: the program's
// start-up, up to its wait for the first key (which itself is not counted).
std::optional<long long> strace_startup(std::ifstream& f) {
  long long n = 0;
  std::string line;
  while (std::getline(f, line)) {
    if (line.starts_with("---") || line.starts_with("+++")) continue;
    const std::size_t open = line.rfind('<');
    if (open != std::string::npos && std::atof(line.c_str() + open + 1) >= kWaitSeconds) return n;
    ++n;
  }
  return std::nullopt;
}

// Runs of every program with kCallgrindBase + j * kCallgrindExtra rounds (j below
// `runs`) under a counting tool, all at once (counts do not depend on timing);
// neighbouring runs differ by 2 * kCallgrindExtra keys, and their difference over
// those keys is added to `per_key`. `first` (when set) also reads the first run's file.
void measure_counts(
    const std::vector<Program>& programs, std::vector<Figures>& figures, const char* tool_name,
    const std::string& tool,
    const std::function<std::vector<std::string>(const std::string&)>& prefix, int run_count,
    const std::function<std::optional<long long>(std::ifstream&)>& count, Series Figures::*per_key,
    Series Figures::*first = nullptr,
    const std::function<std::optional<long long>(std::ifstream&)>& first_count = {}) {
  const std::string dir_template = std::string("/tmp/pty_bench.") + tool_name + ".XXXXXX";
  std::vector<char> dir_name(dir_template.begin(), dir_template.end());
  dir_name.push_back('\0');
  const char* dir = mkdtemp(dir_name.data());
  if (!dir) return;
  struct Run {
    std::size_t program;
    int rounds;
    std::string file;
    std::optional<long long> n;
    std::string note;
  };
  std::vector<Run> runs;
  for (std::size_t i = 0; i < programs.size(); ++i) {
    if (programs[i].path.empty()) continue;
    for (int j = 0; j < run_count; ++j)
      runs.push_back({i,
                      kCallgrindBase + j * kCallgrindExtra,
                      std::string(dir) + "/" + programs[i].name + "." + std::to_string(j),
                      {},
                      {}});
  }
  std::vector<std::thread> threads;
  for (Run& r : runs)
    threads.emplace_back([&] {
      r.n = counted_run(programs[r.program], prefix(r.file), tool, tool_name, r.file, r.rounds,
                        count, &r.note);
    });
  for (auto& t : threads) t.join();
  for (std::size_t k = 0; k + 1 < runs.size(); ++k) {
    const Run& a = runs[k];
    const Run& b = runs[k + 1];
    if (a.program != b.program) continue;
    if (a.n && b.n)
      (figures[a.program].*per_key)
          .add(static_cast<double>(*b.n - *a.n) / (2.0 * (b.rounds - a.rounds)));
  }
  for (const Run& r : runs) {
    if (!r.n) {
      figures[r.program].notes.push_back(r.note);
    } else if (first) {
      std::ifstream f(r.file);
      if (const auto n = first_count(f)) (figures[r.program].*first).add(static_cast<double>(*n));
    }
  }
  std::filesystem::remove_all(dir);
}

// One start of `p`: its first paint and the peak memory then, then the first and
// second digits typed into the field; notes a failure only on the first run.
void measure_one_start(const Program& p, Figures& f, bool first_run) {
  auto s = p.start();
  Output paint;
  if (!p.await_entry(*s, kPaintQuiet, milliseconds(5000), &paint)) {
    if (first_run) f.notes.push_back("the entry screen did not come");
    return;
  }
  f.paint_bytes.add(static_cast<double>(paint.bytes));
  f.paint_ms.add(ms_between(s->started(), paint.last));
  const int cells = s->non_blank_cells();
  f.paint_cells.add(cells);
  if (cells > 0) f.paint_bytes_per_cell.add(static_cast<double>(paint.bytes) / cells);
  add_peak(f, *s);
  const Press first = press(*s, Key::kDigit, U'5', kKeyQuiet, milliseconds(2000));
  const Press second =
      first.ok ? press(*s, Key::kDigitOn, U'6', kKeyQuiet, milliseconds(2000)) : Press{};
  if (!first.ok || !second.ok) {
    if (first_run)
      f.notes.push_back("first digits: " + (first.ok ? second.failure : first.failure));
    return;
  }
  f.first_digit_bytes.add(static_cast<double>(first.bytes));
  f.second_digit_bytes.add(static_cast<double>(second.bytes));
}

// First paint of the entry screen and the peak memory then, interleaved between the
// programs; then the first digit typed into the field and the second (which in
// ira60's field crosses the comma), each on its own.
void measure_start(const std::vector<Program>& programs, std::vector<Figures>& figures) {
  for (int run = 0; run < kPaintRuns; ++run)
    for (std::size_t i = 0; i < programs.size(); ++i)
      if (!programs[i].path.empty()) measure_one_start(programs[i], figures[i], run == 0);
}

// Fresh sessions at the entry screen for the programs whose keys are still
// measured; null for the others, and for one whose entry screen did not come.
std::vector<std::unique_ptr<Session>> start_key_sessions(const std::vector<Program>& programs,
                                                         std::vector<Figures>& figures) {
  std::vector<std::unique_ptr<Session>> sessions(programs.size());
  for (std::size_t i = 0; i < programs.size(); ++i) {
    if (programs[i].path.empty() || figures[i].keys_failed) continue;
    sessions[i] = programs[i].start();
    if (!programs[i].await_entry(*sessions[i], kPaintQuiet, milliseconds(5000))) {
      figures[i].notes.push_back("keys: the entry screen did not come");
      figures[i].keys_failed = true;
      sessions[i].reset();
    }
  }
  return sessions;
}

// The CPU time of one run's keys: those that edit the field and those that move
// the cursor.
struct KeysCpu {
  Series edit, cursor;
};

// Adds the figures of a key `k` that took effect.
void add_key(Figures& f, KeysCpu& cpu, Key k, const Press& r) {
  const auto bytes = static_cast<double>(r.bytes);
  switch (k) {
    case Key::kDigit:
    case Key::kDigitOn:
      f.digit_bytes.add(bytes);
      cpu.edit.add(r.cpu_us);
      break;
    case Key::kBackspace:
      f.backspace_bytes.add(bytes);
      cpu.edit.add(r.cpu_us);
      break;
    case Key::kLeft:
    case Key::kRight:
      (k == Key::kLeft ? f.left_bytes : f.right_bytes).add(bytes);
      cpu.cursor.add(r.cpu_us);
      break;
  }
}

// Presses `k` in `session` and counts it, unless it is a warm-up key that took
// effect; a key that did not ends the session and the program's key figures.
void measure_key(std::unique_ptr<Session>& session, Figures& f, KeysCpu& cpu, Key k, char32_t digit,
                 bool warm_up) {
  const Press r = press(*session, k, digit, kKeyQuiet, milliseconds(2000));
  if (warm_up && r.ok) return;
  ++f.keys;
  if (!r.ok) {
    f.keys_failed = true;
    f.notes.push_back("a key did not take effect, no further keys measured: " + r.failure);
    session.reset();
    return;
  }
  ++f.keys_ok;
  add_key(f, cpu, k, r);
}

// Keys, interleaved key by key between the programs: each round types a digit,
// then Left, Right and Backspace, which deletes it again. `runs` runs of fresh
// sessions share the rounds; the CPU figures are each run's median.
void measure_keys(const std::vector<Program>& programs, std::vector<Figures>& figures, int rounds,
                  bool cpu, int runs) {
  const int per_run = std::max(1, rounds / runs);
  for (int run = 0; run < runs; ++run) {
    std::vector<std::unique_ptr<Session>> sessions = start_key_sessions(programs, figures);
    std::vector<KeysCpu> run_cpu(programs.size());
    for (int round = -kWarmUpRounds; round < per_run; ++round) {
      const char32_t digit = U'1' + static_cast<char32_t>((round + kWarmUpRounds) % 9);
      for (Key k : {Key::kDigit, Key::kLeft, Key::kRight, Key::kBackspace})
        for (std::size_t i = 0; i < programs.size(); ++i)
          if (sessions[i]) measure_key(sessions[i], figures[i], run_cpu[i], k, digit, round < 0);
    }
    for (std::size_t i = 0; i < programs.size() && cpu; ++i) {
      if (!run_cpu[i].edit.empty()) figures[i].edit_cpu_us.add(run_cpu[i].edit.median());
      if (!run_cpu[i].cursor.empty()) figures[i].cursor_cpu_us.add(run_cpu[i].cursor.median());
    }
  }
}

// ira60's printer-not-ready box closing after Escape, several times in one run: the
// worked example (rate 8.0, age 30), P brings up the box, Escape closes it and starts
// a new pass, three Enters keep the values and give the total again.
void measure_ira60_box(const Program& p, Figures& f) {
  auto s = p.start();
  const auto total = [](const Session& t) { return t.shows("Total Value of IRA at Age 60"); };
  const auto box = [](const Session& t) {
    return t.row_text(9).find("Printer apparantly not ready") != std::string::npos;
  };
  // Reads until `done` holds and the output is quiet; false, with a note, when not.
  const auto step = [&](const std::function<bool(const Session&)>& done, milliseconds quiet,
                        const char* failure, Output* out = nullptr) {
    const Output o = s->read(done, quiet, milliseconds(5000));
    if (out) *out = o;
    if (!o.reached) f.notes.push_back(std::string("box: ") + failure);
    return o.reached;
  };
  const auto any = [](const Session&) { return true; };
  if (!p.await_entry(*s, kPaintQuiet, milliseconds(5000))) {
    f.notes.push_back("box: the entry screen did not come");
    return;
  }
  s->key(VTERM_KEY_ENTER);
  if (!step(any, kPaintQuiet, "Enter in the contribution field had no effect")) return;
  for (char c : std::string("8.030")) {
    s->type(static_cast<unsigned char>(c));
    if (!step(any, kKeyQuiet, "typing the rate and age had no effect")) return;
  }
  // The total may have come with the last digit already.
  if (!total(*s) && !step(total, kPaintQuiet, "the worked example gave no total")) return;
  for (int i = 0; i < kClosings; ++i) {
    s->type(U'p');
    if (!step(box, kBoxQuiet, "P did not bring up the printer-not-ready box")) return;
    s->key(VTERM_KEY_ESCAPE);
    Output close;
    if (!step([&](const Session& t) { return !box(t); }, kBoxQuiet,
              "Escape did not close the printer-not-ready box", &close))
      return;
    f.close_bytes.add(static_cast<double>(close.bytes));
    f.close_ms.add(ms_between(close.first, close.last));
    f.close_frames.add(close.frames);
    for (int k = 0; k < 3; ++k) {
      s->key(VTERM_KEY_ENTER);
      if (!step(any, kPaintQuiet, "Enter in the new pass had no effect")) return;
    }
    if (!total(*s)) {
      f.notes.push_back("box: the new pass gave no total");
      return;
    }
  }
}

// ira60's whole worked session, every byte from the start to the end of the program:
// the first paint, Enter, 8.0, 30, P to the printer-not-ready box, Escape, Escape,
// Escape, E.
void measure_ira60_session(const Program& p, Figures& f, const Config& config = {}) {
  auto s = p.start({}, "", config);
  std::size_t bytes = 0;
  // Reads until the output has been quiet (or the program ended); true when it ended.
  const auto settle = [&] {
    const Output o = s->read([](const Session&) { return true; }, kBoxQuiet, milliseconds(2000));
    bytes += o.bytes;
    return o.ended;
  };
  Output paint;
  if (!p.await_entry(*s, kPaintQuiet, milliseconds(5000), &paint)) {
    f.notes.push_back("session: the entry screen did not come");
    return;
  }
  bytes += paint.bytes;
  s->key(VTERM_KEY_ENTER);
  settle();
  for (char c : std::string("8.030")) {
    s->type(static_cast<unsigned char>(c));
    settle();
  }
  s->type(U'p');
  settle();
  if (s->row_text(9).find("Printer apparantly not ready") == std::string::npos) {
    f.notes.push_back("session: P did not bring up the printer-not-ready box");
    return;
  }
  for (int i = 0; i < 3; ++i) {
    s->key(VTERM_KEY_ESCAPE);
    settle();
  }
  s->type(U'e');
  bool ended = false;
  for (int i = 0; i < 5 && !ended; ++i) ended = settle();
  if (!ended) {
    f.notes.push_back("session: E did not end the program");
    return;
  }
  f.session_bytes.add(static_cast<double>(bytes));
}

// The terminal types and locales of the bytes table; the first is the main table's.
constexpr std::array<Config, 5> kConfigs = {{{"xterm-256color", "C.UTF-8", true},
                                             {"screen-256color", "C.UTF-8", true},
                                             {"linux", "C.UTF-8", true},
                                             {"vt100", "C.UTF-8", true},
                                             {"xterm-256color", "C", false}}};

// The first paint under one terminal type and locale, per program, and ira60's
// whole worked session there.
struct ConfigFigures {
  std::vector<Series> paint_bytes, paint_cells;
  Figures session;
};

// First paints under each configuration, the programs taking turns, then ira60's
// worked session under it.
std::vector<ConfigFigures> measure_configs(const std::vector<Program>& programs) {
  std::vector<ConfigFigures> out(kConfigs.size());
  for (std::size_t c = 0; c < kConfigs.size(); ++c) {
    ConfigFigures& figures = out[c];
    figures.paint_bytes.resize(programs.size());
    figures.paint_cells.resize(programs.size());
    for (int run = 0; run < kConfigRuns; ++run)
      for (std::size_t i = 0; i < programs.size(); ++i) {
        const Program& p = programs[i];
        if (p.path.empty()) continue;
        auto s = p.start({}, "", kConfigs[c]);
        Output paint;
        if (!p.await_entry(*s, kPaintQuiet, milliseconds(5000), &paint)) continue;
        figures.paint_bytes[i].add(static_cast<double>(paint.bytes));
        figures.paint_cells[i].add(s->non_blank_cells());
      }
    measure_ira60_session(programs[0], figures.session, kConfigs[c]);
  }
  return out;
}

// The verdict on ira60's figure `own` against `peer` (the best peer's) for a target
// of at most `factor` times the peer: met or not only where the spreads keep to one
// side of it.
std::string verdict_on(const Series& own, const Series& peer, double factor,
                       const std::string& peer_name, int* not_met) {
  char ratio[32];
  std::snprintf(ratio, sizeof ratio, "%.2f",
                peer.median() > 0 ? own.median() / peer.median() : 0.0);
  const std::string of =
      (peer.median() > 0 ? std::string(ratio) : std::string("-")) + " x " + peer_name;
  if (own.max() <= factor * peer.min()) return "met: " + of;
  if (own.min() > factor * peer.max()) {
    ++*not_met;
    return "NOT MET: " + of;
  }
  return "too noisy to judge: " + of;
}

std::string with_commas(long long n) {
  std::string digits = std::to_string(n < 0 ? -n : n);
  for (int at = static_cast<int>(digits.size()) - 3; at > 0; at -= 3) digits.insert(at, ",");
  return (n < 0 ? "-" : "") + digits;
}

std::string format(double x, int decimals) {
  if (decimals == 0) return with_commas(static_cast<long long>(x + (x < 0 ? -0.5 : 0.5)));
  char buf[64];
  std::snprintf(buf, sizeof buf, "%.*f", decimals, x);
  return buf;
}

std::string cell(const Series& s, int decimals) {
  if (s.empty()) return "-";
  return format(s.min(), decimals) + " / " + format(s.median(), decimals) + " / " +
         format(s.max(), decimals);
}

// The tools the measures may use: the kernel's schedstat, valgrind and strace
// (empty where not installed).
struct Tools {
  bool have_schedstat;
  std::string valgrind, strace;
};

// Each phase of the measures and the seconds it took.
using Took = std::vector<std::pair<const char*, double>>;

// The tools the measures may use, saying which are missing.
Tools find_tools() {
  Tools tools = {access("/proc/self/schedstat", R_OK) == 0, find_program("valgrind"),
                 find_program("strace")};
  if (!tools.have_schedstat) std::printf("no /proc/PID/schedstat in this kernel: no CPU figures\n");
  if (tools.valgrind.empty()) std::printf("valgrind is not installed: no instruction counts\n");
  if (tools.strace.empty()) std::printf("strace is not installed: no system call counts\n");
  return tools;
}

// Takes every measure into `figures` and `configs`; the seconds each phase took,
// for the footnote.
Took measure_all(const std::vector<Program>& programs, std::vector<Figures>& figures,
                 std::vector<ConfigFigures>& configs, const Tools& tools, int rounds) {
  Took took;
  const auto timed = [&took](const char* phase, const std::function<void()>& run) {
    const auto began = Clock::now();
    run();
    took.emplace_back(phase, std::chrono::duration<double>(Clock::now() - began).count());
  };
  if (!tools.valgrind.empty())
    timed("callgrind", [&] {
      measure_counts(
          programs, figures, "callgrind", tools.valgrind,
          [](const std::string& file) {
            return std::vector<std::string>{"valgrind", "--tool=callgrind",
                                            "--callgrind-out-file=" + file};
          },
          kCallgrindRuns, callgrind_total, &Figures::instructions);
    });
  if (!tools.strace.empty())
    timed("strace", [&] {
      measure_counts(
          programs, figures, "strace", tools.strace,
          [](const std::string& file) {
            return std::vector<std::string>{"strace", "-T", "-qq", "-o", file};
          },
          kStraceRuns, strace_total, &Figures::calls_per_key, &Figures::startup_calls,
          strace_startup);
    });
  timed("first paint", [&] { measure_start(programs, figures); });
  timed("keys", [&] { measure_keys(programs, figures, rounds, tools.have_schedstat, kTimedRuns); });
  timed("box", [&] { measure_ira60_box(programs[0], figures[0]); });
  timed("session", [&] {
    for (int run = 0; run < 3; ++run) measure_ira60_session(programs[0], figures[0]);
  });
  timed("terminal types", [&] { configs = measure_configs(programs); });
  return took;
}

// The table of the figures the peers have too, with ira60's verdicts; the number
// of verdicts not met.
int print_peer_table(const std::vector<Program>& programs, const std::vector<Figures>& figures,
                     int rounds) {
  int not_met = 0;
  // The table: one row per figure, min / median / max per program. A figure the
  // peers have is judged by ira60's median over the lowest median among the peers.
  const Figures& ira = figures[0];
  struct Row {
    const char* label;
    Series Figures::*series;
    int decimals;
    double factor;  // ira60's median may be at most this times the best peer's
  };
  const std::vector<Row> rows = {
      {"bytes, first digit into the field", &Figures::first_digit_bytes, 0, 1.0},
      {"bytes, second digit (ira60: over the comma)", &Figures::second_digit_bytes, 0, 1.0},
      {"bytes per digit inside the field", &Figures::digit_bytes, 0, 1.0},
      {"bytes per Left", &Figures::left_bytes, 0, 1.0},
      {"bytes per Right", &Figures::right_bytes, 0, 1.0},
      {"bytes per Backspace", &Figures::backspace_bytes, 0, 1.0},
      {"instructions per key (digit, BS)", &Figures::instructions, 0, 1.0},
      {"system calls per key (digit, BS)", &Figures::calls_per_key, 1, 1.0},
      {"system calls until the first key", &Figures::startup_calls, 0, 1.0},
      {"CPU us per key (digit, BS)", &Figures::edit_cpu_us, 1, 0.8},
      {"CPU us per cursor key (Left, Right)", &Figures::cursor_cpu_us, 1, 1.0},
      {"first paint: bytes", &Figures::paint_bytes, 0, 0.8},
      {"first paint: bytes per non-blank cell", &Figures::paint_bytes_per_cell, 2, 1.0},
      {"first paint: ms", &Figures::paint_ms, 2, 1.0},
      {"peak memory at the first screen, kB", &Figures::peak_kb, 0, 0.9},
  };
  const auto missing = [&](std::size_t i) { return programs[i].path.empty(); };
  const char* const head = "%-44s %-20s";
  const char* const column = " %-26s";

  std::printf(
      "\nira60 against its peers: %d rounds of digit, Left, Right, Backspace per program, "
      "80 x 25, TERM=xterm-256color, the peers' inputbox %s x %s; min / median / max; "
      "each verdict is ira60's median over the best peer's (the lowest median)\n\n",
      rounds, kBoxRows, kBoxColumns);
  std::printf(head, "figure", "target");
  for (const Program& p : programs) std::printf(column, p.name.c_str());
  std::printf(" %s\n", "ira60's verdict");
  for (const Row& r : rows) {
    char target[32];
    std::snprintf(target, sizeof target, "<= %.1f x best peer", r.factor);
    std::printf(head, r.label, target);
    std::optional<std::size_t> best;
    for (std::size_t i = 0; i < programs.size(); ++i) {
      const Series& s = figures[i].*r.series;
      std::printf(column, missing(i) ? "not installed" : cell(s, r.decimals).c_str());
      if (i > 0 && !s.empty() && (!best || s.median() < (figures[*best].*r.series).median()))
        best = i;
    }
    const Series& own = ira.*r.series;
    std::string verdict = "no figure";
    if (!own.empty() && !best) verdict = "no peer figure";
    if (!own.empty() && best)
      verdict = verdict_on(own, figures[*best].*r.series, r.factor, programs[*best].name, &not_met);
    std::printf(" %s\n", verdict.c_str());
  }
  std::printf(head, "keys that took effect", "all");
  for (std::size_t i = 0; i < programs.size(); ++i) {
    const std::string k =
        missing(i) ? "not installed"
                   : std::to_string(figures[i].keys_ok) + " of " + std::to_string(figures[i].keys);
    std::printf(column, k.c_str());
  }
  std::printf(" %s\n", ira.keys_failed ? "NOT MET" : "met");
  std::printf(head, "first paint: non-blank cells painted", "(for the row above)");
  for (std::size_t i = 0; i < programs.size(); ++i)
    std::printf(column, missing(i) ? "not installed" : cell(figures[i].paint_cells, 0).c_str());
  std::printf("\n");
  return not_met;
}

// One configuration's first paints, the programs' medians side by side: bytes,
// and bytes per non-blank cell ("-" where a program has no figure); whether
// ira60's per cell is below every peer's.
struct PaintColumns {
  std::string bytes, per_cell;
  std::optional<double> own_per_cell;
  bool lowest = true;
};

PaintColumns paint_columns(const ConfigFigures& cf, std::size_t programs) {
  PaintColumns columns;
  for (std::size_t i = 0; i < programs; ++i) {
    const Series& b = cf.paint_bytes[i];
    const Series& n = cf.paint_cells[i];
    const std::string gap = i > 0 ? " / " : "";
    if (b.empty() || n.empty() || n.median() <= 0) {
      columns.bytes += gap + "-";
      columns.per_cell += gap + "-";
      continue;
    }
    const double ratio = b.median() / n.median();
    columns.bytes += gap + format(b.median(), 0);
    columns.per_cell += gap + format(ratio, 2);
    if (i == 0) columns.own_per_cell = ratio;
    if (i > 0 && columns.own_per_cell && ratio <= *columns.own_per_cell) columns.lowest = false;
  }
  return columns;
}

// The table of the bytes under each terminal type and locale; the number of
// verdicts not met.
int print_config_table(const std::vector<Program>& programs,
                       const std::vector<ConfigFigures>& configs) {
  int not_met = 0;
  // Bytes under each terminal type and locale: the first paint beside the peers',
  // per non-blank cell too, and ira60's whole worked session.
  std::printf(
      "\nbytes by terminal type and locale (medians of %d first paints each, the programs "
      "taking turns)\n\n",
      kConfigRuns);
  std::printf("%-30s %-24s %-24s %-12s %s\n", "TERM, LANG", "first paint: bytes",
              "bytes per non-blank cell", "session", "ira60's verdict");
  std::printf("%-30s %-24s %-24s %-12s\n", "", "ira60/dialog/whiptail", "ira60/dialog/whiptail",
              "ira60");
  for (std::size_t c = 0; c < kConfigs.size(); ++c) {
    const ConfigFigures& cf = configs[c];
    const PaintColumns columns = paint_columns(cf, programs.size());
    std::string verdict = columns.own_per_cell ? (columns.lowest ? "per cell the lowest: met"
                                                                 : "per cell the lowest: NOT MET")
                                               : "no figure";
    if (columns.own_per_cell && !columns.lowest) ++not_met;
    // Under xterm-256color in UTF-8 the first paint is also no larger than dialog's.
    if (c == 0 && !cf.paint_bytes[0].empty() && !cf.paint_bytes[1].empty()) {
      const bool small = cf.paint_bytes[0].median() <= cf.paint_bytes[1].median();
      verdict += small ? "; bytes <= dialog's: met" : "; bytes <= dialog's: NOT MET";
      if (!small) ++not_met;
    }
    const std::string name = std::string(kConfigs[c].term) + ", " + kConfigs[c].lang;
    const Series& session = cf.session.session_bytes;
    std::printf("%-30s %-24s %-24s %-12s %s\n", name.c_str(), columns.bytes.c_str(),
                columns.per_cell.c_str(),
                session.empty() ? "-" : format(session.median(), 0).c_str(), verdict.c_str());
  }
  return not_met;
}

// ira60's own figures: no peer has them, so none stands beside them.
void print_own_figures(const Figures& ira) {
  std::printf("\nira60's own figures (no peer has them)\n\n");
  std::printf("%-44s %-26s %s\n", "figure", "ira60", "check");
  std::printf("%-44s %-26s\n", "closing the printer box: bytes", cell(ira.close_bytes, 0).c_str());
  // The closing pauses total 0.2 s: a close much shorter has lost its animation.
  const bool animated =
      !ira.close_ms.empty() && ira.close_ms.median() >= 180 && ira.close_ms.median() <= 220;
  std::printf("%-44s %-26s %s\n", "closing the printer box: ms", cell(ira.close_ms, 1).c_str(),
              ira.close_ms.empty() ? "no figure"
              : animated           ? "the 200 ms animation: met"
                                   : "the 200 ms animation: NOT MET");
  std::printf("%-44s %-26s\n", "closing the printer box: frames",
              cell(ira.close_frames, 0).c_str());
  std::printf("%-44s %-26s\n", "whole worked session: bytes", cell(ira.session_bytes, 0).c_str());
  Series baud;
  for (double b : ira.session_bytes.v) baud.add(b * 10.0 / kBaud);
  std::printf("%-44s %-26s\n", "whole worked session at 9,600 baud: s", cell(baud, 2).c_str());
}

// How each figure was taken and judged.
void print_method(int rounds) {
  std::printf(
      "\nbytes and CPU: one key at a time, each waiting for its effect on the emulated\n"
      "  screen and %lld ms of quiet output, after %d warm-up rounds; the first and\n"
      "  second digit: typed into the field just shown, in each of the %d starts;\n",
      static_cast<long long>(kKeyQuiet.count()), kWarmUpRounds, kPaintRuns);
  std::printf(
      "CPU: the process's run time from /proc/PID/schedstat before and after each key;\n"
      "  each figure the median of one of %d runs of %d rounds, the programs taking\n"
      "  turns key by key; min / median / max over the runs;\n",
      kTimedRuns, std::max(1, rounds / kTimedRuns));
  std::printf(
      "instructions (user space): callgrind, %d + j x %d rounds of digit and Backspace\n"
      "  (j = 0..%d), the difference of neighbouring runs over their %d extra keys;\n",
      kCallgrindBase, kCallgrindExtra, kCallgrindRuns - 1, 2 * kCallgrindExtra);
  std::printf(
      "system calls: strace, runs as for the instructions (j = 0..%d); until the first\n"
      "  key: the calls before the first that took %.1f s or more (the wait for a key);\n",
      kStraceRuns - 1, kWaitSeconds);
  std::printf(
      "first paint: %d starts, from the start of the process to the last byte before\n"
      "  %lld ms of quiet; peak memory: VmHWM then; non-blank cells: those showing a\n"
      "  glyph other than a blank on the emulated screen then;\n",
      kPaintRuns, static_cast<long long>(kPaintQuiet.count()));
  std::printf(
      "closing the printer box: first to last byte after Escape (%d times); frames:\n"
      "  bursts of output %lld ms or more apart;\n",
      kClosings, static_cast<long long>(kFrameGap.count()));
  std::printf(
      "whole worked session: paint, Enter, 8.0, 30, P to the printer box, Escape,\n"
      "  Escape, Escape, E; every byte to the end of the program; at 9,600 baud with\n"
      "  ten bits a byte;\n"
      "verdicts: met where ira60's worst run is within the target of the best peer's\n"
      "  best, NOT MET where its best run is outside it against the peer's worst,\n"
      "  otherwise too noisy to judge.\n");
}

// The seconds each phase took, then each program's notes, one per failed run.
void print_footer(const Took& took, const std::vector<Program>& programs,
                  const std::vector<Figures>& figures) {
  std::printf("took:");
  for (const auto& [phase, seconds] : took) std::printf(" %s %.0f s;", phase, seconds);
  std::printf("\n");
  for (std::size_t i = 0; i < programs.size(); ++i) {
    std::vector<std::string> notes = figures[i].notes;
    notes.erase(std::unique(notes.begin(), notes.end()), notes.end());
    for (const std::string& n : notes) std::printf("%s: %s\n", programs[i].name.c_str(), n.c_str());
  }
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) {
    std::fprintf(stderr, "usage: %s IRA60_BINARY [ROUNDS]\n", argv[0]);
    return 2;
  }
  const int rounds = argc > 2 ? std::max(1, std::atoi(argv[2])) : 200;
  signal(SIGPIPE, SIG_IGN);

  const std::vector<std::string> inputbox = {"--inputbox", "text", kBoxRows, kBoxColumns};
  std::vector<Program> programs = {
      {"ira60", find_program(argv[1]), {}, {kMissingPrinter}, "Assuming That $  2,000"},
      {"dialog", find_program("dialog"), inputbox, {}, " text "},
      {"whiptail", find_program("whiptail"), inputbox, {}, " text "},
  };
  if (programs[0].path.empty()) {
    std::fprintf(stderr, "%s: cannot run %s\n", argv[0], argv[1]);
    return 2;
  }
  std::vector<Figures> figures(programs.size());
  for (std::size_t i = 1; i < programs.size(); ++i)
    if (programs[i].path.empty())
      std::printf("%s is not installed: its column is skipped\n", programs[i].name.c_str());
  const Tools tools = find_tools();

  std::vector<ConfigFigures> configs;
  const Took took = measure_all(programs, figures, configs, tools, rounds);
  const int not_met =
      print_peer_table(programs, figures, rounds) + print_config_table(programs, configs);
  print_own_figures(figures[0]);
  print_method(rounds);
  print_footer(took, programs, figures);
  if (not_met > 0) std::printf("%d verdicts not met\n", not_met);
  return figures[0].keys_failed ? 1 : 0;
}
