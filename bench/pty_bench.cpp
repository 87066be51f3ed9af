// Drives ira60, `dialog --inputbox` and `whiptail --inputbox` side by side, each in an
// 80 x 25 pseudo-terminal of its own with TERM=xterm-256color, and prints one table
// of figures (min / median / max) beside the targets they are held to:
//
//   - bytes sent for a digit typed into the entry field, for a cursor key (Left and
//     Right) and for Backspace;
//   - instructions per key under callgrind (digit and Backspace): each program runs
//     with a fixed key script of B + j * N rounds for j = 0..3; the difference of two
//     neighbouring runs divided by their 2 N extra keys is one figure per key;
//   - CPU time per key from the process's own run time in /proc/PID/schedstat (ns),
//     key by key, interleaved between the programs;
//   - bytes and time of the first paint of the entry screen (until output is quiet);
//   - closing a box: ira60's printer-not-ready box after Escape (the printer is a
//     path in a missing directory, so no real printer is involved); the peers' box
//     closing on Enter, which ends them;
//   - peak resident memory (VmHWM).
//
// The output goes through a terminal emulator (libvterm), which also produces the key
// sequences the terminal would send in its current mode. Every key is checked on the
// emulated screen (the digit appears at the cursor, the cursor moves), and each key
// waits for that and for quiet output before the next, so a program that ignores keys
// or batches them cannot be measured. A program, or valgrind, that is not installed
// leaves its column or row empty and says so.
//
//   pty_bench IRA60_BINARY [ROUNDS]     (a round is a digit, Left, Right, Backspace)
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vterm.h>

#include <algorithm>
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

extern char** environ;

namespace {

using Clock = std::chrono::steady_clock;
using std::chrono::milliseconds;

constexpr int kRows = 25;
constexpr int kColumns = 80;
constexpr int kPaintRuns = 15;
constexpr int kClosings = 7;
constexpr int kWarmUpRounds = 2;
constexpr int kCallgrindBase = 3;    // rounds every callgrind run has
constexpr int kCallgrindExtra = 20;  // rounds added from one run to the next
constexpr int kCallgrindRuns = 4;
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

// This process's environment for a child: the terminal type and a UTF-8 locale are
// fixed, colour is not switched off, the peers' own colour settings are left out, and
// `extra` is added.
std::vector<std::string> child_environment(const std::vector<std::string>& extra) {
  std::vector<std::string> env;
  for (char** e = environ; *e; ++e) {
    const std::string_view v(*e);
    if (v.starts_with("TERM=") || v.starts_with("LANG=") || v.starts_with("LC_") ||
        v.starts_with("NO_COLOR=") || v.starts_with("LINES=") || v.starts_with("COLUMNS=") ||
        v.starts_with("IRA60_") || v.starts_with("DIALOGRC=") || v.starts_with("NEWT_COLORS"))
      continue;
    env.emplace_back(v);
  }
  env.emplace_back("TERM=xterm-256color");
  env.emplace_back("LANG=C.UTF-8");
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
          const std::vector<std::string>& env)
      : vt_(vterm_new(kRows, kColumns)) {
    vterm_set_utf8(vt_, 1);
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
    winsize ws{};
    ws.ws_row = kRows;
    ws.ws_col = kColumns;
    started_ = Clock::now();
    pid_ = forkpty(&fd_, nullptr, nullptr, &ws);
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
  bool closes_on_enter = false;

  // Starts the program, or `prefix` (at `prefix_path`) running it, in a session.
  std::unique_ptr<Session> start(const std::vector<std::string>& prefix = {},
                                 const std::string& prefix_path = "") const {
    std::vector<std::string> argv = prefix;
    argv.push_back(path);
    argv.insert(argv.end(), args.begin(), args.end());
    return std::make_unique<Session>(prefix.empty() ? path : prefix_path, argv,
                                     child_environment(env));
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

enum class Key { kDigit, kLeft, kRight, kBackspace };

// The key's name, for messages.
const char* key_name(Key k) {
  switch (k) {
    case Key::kDigit:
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
    if (key == Key::kDigit) name += " " + std::string(1, static_cast<char>(digit));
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
  Series digit_bytes, left_bytes, right_bytes, backspace_bytes;
  Series edit_cpu_us, cursor_cpu_us;  // digit and Backspace; Left and Right
  Series instructions;
  Series paint_bytes, paint_ms;
  Series close_bytes, close_ms, close_frames;
  Series peak_kb;
  int keys = 0, keys_ok = 0;
  std::vector<std::string> notes;  // failures and skips, printed under the table
  bool keys_failed = false;
};

// Adds the session's peak memory, when it can still be read, to `f`.
void add_peak(Figures& f, const Session& s) {
  const long kb = s.peak_kb();
  if (kb >= 0) f.peak_kb.add(static_cast<double>(kb));
}

// The instruction count of one callgrind run with `rounds` digit + Backspace rounds;
// nullopt (and a note) when it could not be had.
std::optional<long long> callgrind_run(const Program& p, const std::string& valgrind,
                                       const std::string& file, int rounds, std::string* note) {
  {
    auto s = p.start({"valgrind", "--tool=callgrind", "--callgrind-out-file=" + file}, valgrind);
    if (!p.await_entry(*s, milliseconds(500), milliseconds(60000))) {
      *note = "under callgrind the entry screen did not come";
      return std::nullopt;
    }
    for (int i = 0; i < rounds; ++i) {
      const char32_t digit = U'1' + static_cast<char32_t>(i % 9);
      for (Key k : {Key::kDigit, Key::kBackspace}) {
        const Press r = press(*s, k, digit, milliseconds(30), milliseconds(20000));
        if (!r.ok) {
          *note = "under callgrind: " + r.failure;
          return std::nullopt;
        }
      }
    }
    s->stop(SIGTERM, milliseconds(60000));
  }
  std::ifstream f(file);
  std::string line;
  while (std::getline(f, line))
    if (line.rfind("summary:", 0) == 0 || line.rfind("totals:", 0) == 0)
      return std::atoll(line.c_str() + line.find(':') + 1);
  *note = "callgrind wrote no totals";
  return std::nullopt;
}

// Instructions per key: callgrind runs with kCallgrindBase + j * kCallgrindExtra rounds,
// all programs and runs at once (counts do not depend on timing); neighbouring runs
// differ by 2 * kCallgrindExtra keys.
void measure_instructions(const std::vector<Program>& programs, std::vector<Figures>& figures,
                          const std::string& valgrind) {
  char dir_template[] = "/tmp/pty_bench.XXXXXX";
  const char* dir = mkdtemp(dir_template);
  if (!dir) return;
  struct Run {
    std::size_t program;
    int rounds;
    std::string file;
    std::optional<long long> ir;
    std::string note;
  };
  std::vector<Run> runs;
  for (std::size_t i = 0; i < programs.size(); ++i) {
    if (programs[i].path.empty()) continue;
    for (int j = 0; j < kCallgrindRuns; ++j)
      runs.push_back({i,
                      kCallgrindBase + j * kCallgrindExtra,
                      std::string(dir) + "/" + programs[i].name + "." + std::to_string(j),
                      {},
                      {}});
  }
  std::vector<std::thread> threads;
  for (Run& r : runs)
    threads.emplace_back([&r, &programs, &valgrind] {
      r.ir = callgrind_run(programs[r.program], valgrind, r.file, r.rounds, &r.note);
    });
  for (auto& t : threads) t.join();
  for (std::size_t k = 0; k + 1 < runs.size(); ++k) {
    const Run& a = runs[k];
    const Run& b = runs[k + 1];
    if (a.program != b.program) continue;
    if (a.ir && b.ir)
      figures[a.program].instructions.add(static_cast<double>(*b.ir - *a.ir) /
                                          (2.0 * (b.rounds - a.rounds)));
  }
  for (const Run& r : runs)
    if (!r.ir) figures[r.program].notes.push_back(r.note);
  std::filesystem::remove_all(dir);
}

// First paint of the entry screen, interleaved between the programs; the peers'
// box closing on Enter (they end with it); peak memory.
void measure_start(const std::vector<Program>& programs, std::vector<Figures>& figures) {
  for (int run = 0; run < kPaintRuns; ++run)
    for (std::size_t i = 0; i < programs.size(); ++i) {
      const Program& p = programs[i];
      if (p.path.empty()) continue;
      auto s = p.start();
      Output paint;
      if (!p.await_entry(*s, kPaintQuiet, milliseconds(5000), &paint)) {
        if (run == 0) figures[i].notes.push_back("the entry screen did not come");
        continue;
      }
      figures[i].paint_bytes.add(static_cast<double>(paint.bytes));
      figures[i].paint_ms.add(ms_between(s->started(), paint.last));
      add_peak(figures[i], *s);
      if (p.closes_on_enter) {
        s->key(VTERM_KEY_ENTER);
        const Output close =
            s->read([](const Session&) { return true; }, kBoxQuiet, milliseconds(5000));
        figures[i].close_bytes.add(static_cast<double>(close.bytes));
        figures[i].close_ms.add(ms_between(close.first, close.last));
        figures[i].close_frames.add(close.frames);
      }
    }
}

// Keys, interleaved key by key between the programs: each round types a digit,
// then Left, Right and Backspace, which deletes it again.
void measure_keys(const std::vector<Program>& programs, std::vector<Figures>& figures, int rounds,
                  bool cpu) {
  std::vector<std::unique_ptr<Session>> sessions(programs.size());
  for (std::size_t i = 0; i < programs.size(); ++i) {
    if (programs[i].path.empty()) continue;
    sessions[i] = programs[i].start();
    if (!programs[i].await_entry(*sessions[i], kPaintQuiet, milliseconds(5000))) {
      figures[i].notes.push_back("keys: the entry screen did not come");
      figures[i].keys_failed = true;
      sessions[i].reset();
    }
  }
  for (int round = -kWarmUpRounds; round < rounds; ++round) {
    const char32_t digit = U'1' + static_cast<char32_t>((round + kWarmUpRounds) % 9);
    for (Key k : {Key::kDigit, Key::kLeft, Key::kRight, Key::kBackspace})
      for (std::size_t i = 0; i < programs.size(); ++i) {
        if (!sessions[i]) continue;
        Figures& f = figures[i];
        const Press r = press(*sessions[i], k, digit, kKeyQuiet, milliseconds(2000));
        if (round < 0 && r.ok) continue;
        ++f.keys;
        if (!r.ok) {
          f.keys_failed = true;
          f.notes.push_back("a key did not take effect, no further keys measured: " + r.failure);
          sessions[i].reset();
          continue;
        }
        ++f.keys_ok;
        const auto bytes = static_cast<double>(r.bytes);
        switch (k) {
          case Key::kDigit:
            f.digit_bytes.add(bytes);
            if (cpu) f.edit_cpu_us.add(r.cpu_us);
            break;
          case Key::kBackspace:
            f.backspace_bytes.add(bytes);
            if (cpu) f.edit_cpu_us.add(r.cpu_us);
            break;
          case Key::kLeft:
          case Key::kRight:
            (k == Key::kLeft ? f.left_bytes : f.right_bytes).add(bytes);
            if (cpu) f.cursor_cpu_us.add(r.cpu_us);
            break;
        }
      }
  }
  for (std::size_t i = 0; i < programs.size(); ++i)
    if (sessions[i]) add_peak(figures[i], *sessions[i]);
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
  add_peak(f, *s);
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

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) {
    std::fprintf(stderr, "usage: %s IRA60_BINARY [ROUNDS]\n", argv[0]);
    return 2;
  }
  const int rounds = argc > 2 ? std::max(1, std::atoi(argv[2])) : 200;
  signal(SIGPIPE, SIG_IGN);

  const std::vector<std::string> inputbox = {"--inputbox", "text", "10", "40"};
  std::vector<Program> programs = {
      {"ira60", find_program(argv[1]), {}, {kMissingPrinter}, "Assuming That $  2,000", false},
      {"dialog", find_program("dialog"), inputbox, {}, " text ", true},
      {"whiptail", find_program("whiptail"), inputbox, {}, " text ", true},
  };
  if (programs[0].path.empty()) {
    std::fprintf(stderr, "%s: cannot run %s\n", argv[0], argv[1]);
    return 2;
  }
  std::vector<Figures> figures(programs.size());
  for (std::size_t i = 1; i < programs.size(); ++i)
    if (programs[i].path.empty())
      std::printf("%s is not installed: its column is skipped\n", programs[i].name.c_str());
  const bool have_schedstat = access("/proc/self/schedstat", R_OK) == 0;
  if (!have_schedstat) std::printf("no /proc/PID/schedstat in this kernel: no CPU figures\n");
  const std::string valgrind = find_program("valgrind");
  if (valgrind.empty()) std::printf("valgrind is not installed: no instruction counts\n");

  // Seconds each phase took, for the footnote.
  std::vector<std::pair<const char*, double>> took;
  const auto timed = [&took](const char* phase, const std::function<void()>& run) {
    const auto began = Clock::now();
    run();
    took.emplace_back(phase, std::chrono::duration<double>(Clock::now() - began).count());
  };
  if (!valgrind.empty())
    timed("callgrind", [&] { measure_instructions(programs, figures, valgrind); });
  timed("first paint", [&] { measure_start(programs, figures); });
  timed("keys", [&] { measure_keys(programs, figures, rounds, have_schedstat); });
  timed("box", [&] { measure_ira60_box(programs[0], figures[0]); });

  // The table: one row per figure, min / median / max per program, ira60's median
  // against the target.
  const Figures& ira = figures[0];
  const Figures& dialog = figures[1];
  const Figures& whiptail = figures[2];
  struct Row {
    const char* label;
    std::function<const Series&(const Figures&)> series;
    int decimals;
    std::string target;
    std::function<std::optional<bool>(double)> met;  // empty: no target
  };
  const auto at_most = [](double limit) {
    return [limit](double x) { return std::optional<bool>(x <= limit); };
  };
  const auto peer_median = [](const Series& s) {
    return s.empty() ? std::optional<double>() : std::optional<double>(s.median());
  };
  const std::optional<double> whiptail_cpu = peer_median(whiptail.edit_cpu_us);
  const std::optional<double> dialog_paint = peer_median(dialog.paint_ms);
  const std::vector<Row> rows = {
      {"bytes per digit", &Figures::digit_bytes, 0, "<= 12", at_most(12)},
      {"bytes per Left", &Figures::left_bytes, 0, "", {}},
      {"bytes per Right", &Figures::right_bytes, 0, "", {}},
      {"bytes per Backspace", &Figures::backspace_bytes, 0, "", {}},
      {"instructions per key (digit, BS)", &Figures::instructions, 0, "<= 15,000", at_most(15000)},
      {"CPU us per key (digit, BS)", &Figures::edit_cpu_us, 1,
       whiptail_cpu ? "<= 0.8 x whiptail = " + format(0.8 * *whiptail_cpu, 1) : "0.8 x whiptail",
       [&](double x) {
         return whiptail_cpu ? std::optional<bool>(x <= 0.8 * *whiptail_cpu) : std::nullopt;
       }},
      {"CPU us per cursor key (Left, Right)", &Figures::cursor_cpu_us, 1, "", {}},
      {"first paint: bytes", &Figures::paint_bytes, 0, "<= 2,600", at_most(2600)},
      {"first paint: ms", &Figures::paint_ms, 2,
       dialog_paint ? "<= dialog = " + format(*dialog_paint, 2) : "<= dialog",
       [&](double x) {
         return dialog_paint ? std::optional<bool>(x <= *dialog_paint) : std::nullopt;
       }},
      {"closing a box: bytes", &Figures::close_bytes, 0, "<= 1,200", at_most(1200)},
      // The closing pauses total 0.2 s: a close much shorter has lost its animation.
      {"closing a box: ms", &Figures::close_ms, 1, "200 +- 10 %",
       [](double x) { return std::optional<bool>(x >= 180 && x <= 220); }},
      {"closing a box: frames", &Figures::close_frames, 0, "", {}},
      {"peak memory kB (VmHWM)", &Figures::peak_kb, 0, "", {}},
  };

  std::printf(
      "\nira60 against its peers: %d rounds of digit, Left, Right, Backspace per program, "
      "80 x 25, TERM=xterm-256color; min / median / max; the verdict is on ira60's "
      "median\n\n",
      rounds);
  std::printf("%-36s %-24s", "figure", "target");
  for (std::size_t i = 0; i < programs.size(); ++i) std::printf(" %-26s", programs[i].name.c_str());
  std::printf(" %s\n", "ira60's verdict");
  for (const Row& r : rows) {
    std::printf("%-36s %-24s", r.label, r.target.c_str());
    for (std::size_t i = 0; i < programs.size(); ++i) {
      if (programs[i].path.empty())
        std::printf(" %-26s", "not installed");
      else
        std::printf(" %-26s", cell(r.series(figures[i]), r.decimals).c_str());
    }
    std::string verdict;
    if (r.met) {
      const Series& s = r.series(ira);
      const std::optional<bool> met = s.empty() ? std::nullopt : r.met(s.median());
      verdict = met ? (*met ? "met" : "NOT MET") : "no reference";
    }
    std::printf(" %s\n", verdict.c_str());
  }
  std::printf("%-36s %-24s", "keys that took effect", "all");
  for (std::size_t i = 0; i < programs.size(); ++i) {
    const std::string k = programs[i].path.empty() ? "not installed"
                                                   : std::to_string(figures[i].keys_ok) + " of " +
                                                         std::to_string(figures[i].keys);
    std::printf(" %-26s", k.c_str());
  }
  std::printf(" %s\n", ira.keys_failed ? "NOT MET" : "met");

  std::printf(
      "\nbytes and CPU: one key at a time, each waiting for its effect on the emulated\n"
      "  screen and %lld ms of quiet output, after %d warm-up rounds;\n",
      static_cast<long long>(kKeyQuiet.count()), kWarmUpRounds);
  std::printf(
      "CPU: the process's run time from /proc/PID/schedstat before and after each key;\n"
      "  medians of %zu digit and Backspace keys;\n",
      ira.edit_cpu_us.v.size());
  std::printf(
      "instructions (user space): callgrind, %d + j x %d rounds of digit and Backspace\n"
      "  (j = 0..%d), the difference of neighbouring runs over their %d extra keys;\n",
      kCallgrindBase, kCallgrindExtra, kCallgrindRuns - 1, 2 * kCallgrindExtra);
  std::printf(
      "first paint: %d starts, from the start of the process to the last byte before\n"
      "  %lld ms of quiet;\n",
      kPaintRuns, static_cast<long long>(kPaintQuiet.count()));
  std::printf(
      "closing a box: first to last byte; ira60: the printer-not-ready box after Escape\n"
      "  (%d times); dialog and whiptail: the inputbox on Enter, which ends them;\n",
      kClosings);
  std::printf("frames: bursts of output %lld ms or more apart.\n",
              static_cast<long long>(kFrameGap.count()));
  std::printf("took:");
  for (const auto& [phase, seconds] : took) std::printf(" %s %.0f s;", phase, seconds);
  std::printf("\n");
  for (std::size_t i = 0; i < programs.size(); ++i) {
    std::vector<std::string> notes = figures[i].notes;
    notes.erase(std::unique(notes.begin(), notes.end()), notes.end());  // one per failed run
    for (const std::string& n : notes) std::printf("%s: %s\n", programs[i].name.c_str(), n.c_str());
  }
  return ira.keys_failed ? 1 : 0;
}
