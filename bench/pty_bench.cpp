// Drives a program in an 80 x 25 pseudo-terminal and prints figures: bytes and time
// to the first paint, bytes sent per typed key, CPU time per keystroke (edit plus
// render, from the kernel's per-task CPU accounting), and peak resident memory.
// Runs ira60 and, as the reference, `dialog --msgbox` side by side.
//
//   pty_bench IRA60_BINARY [KEYS]
#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

struct Child {
  pid_t pid = -1;
  int fd = -1;
};

Child spawn(const std::vector<std::string>& argv) {
  winsize ws{};
  ws.ws_row = 25;
  ws.ws_col = 80;
  Child c;
  c.pid = forkpty(&c.fd, nullptr, nullptr, &ws);
  if (c.pid == 0) {
    setenv("TERM", "xterm-256color", 1);
    setenv("LANG", "C.UTF-8", 1);
    unsetenv("NO_COLOR");
    std::vector<char*> args;
    for (const auto& a : argv) args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    execvp(args[0], args.data());
    _exit(127);
  }
  return c;
}

// Reads until the output has been quiet for `quiet`, or `limit` has passed.
// Returns the bytes read; `first_byte` gets the time the first of them came.
std::string read_until_quiet(int fd, std::chrono::milliseconds quiet,
                             std::chrono::milliseconds limit,
                             Clock::time_point* first_byte = nullptr) {
  std::string out;
  const auto end = Clock::now() + limit;
  for (;;) {
    pollfd p{fd, POLLIN, 0};
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(end - Clock::now());
    if (left.count() <= 0) break;
    const int wait = out.empty() ? static_cast<int>(left.count()) : static_cast<int>(quiet.count());
    if (poll(&p, 1, wait) <= 0) break;
    char buf[65536];
    const ssize_t n = read(fd, buf, sizeof buf);
    if (n <= 0) break;
    if (out.empty() && first_byte) *first_byte = Clock::now();
    out.append(buf, static_cast<std::size_t>(n));
  }
  return out;
}

// CPU time of the process so far, in nanoseconds (all its threads).
long long cpu_ns(pid_t pid) {
  std::ifstream f("/proc/" + std::to_string(pid) + "/schedstat");
  long long ns = 0;
  f >> ns;
  return ns;
}

// User and system CPU time of the process so far, in clock ticks.
std::pair<long, long> user_system_ticks(pid_t pid) {
  std::ifstream f("/proc/" + std::to_string(pid) + "/stat");
  std::string stat((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
  std::istringstream rest(stat.substr(stat.rfind(')') + 2));
  std::string field;
  for (int i = 3; i < 14; ++i) rest >> field;  // state .. cmajflt
  long user = 0, system = 0;
  rest >> user >> system;
  return {user, system};
}

long peak_rss_kb(pid_t pid) {
  std::ifstream f("/proc/" + std::to_string(pid) + "/status");
  std::string line;
  while (std::getline(f, line))
    if (line.rfind("VmHWM:", 0) == 0) return std::strtol(line.c_str() + 6, nullptr, 10);
  return -1;
}

void finish(Child& c) {
  kill(c.pid, SIGTERM);
  int status = 0;
  waitpid(c.pid, &status, 0);
  close(c.fd);
}

double median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return v.empty() ? 0 : v[v.size() / 2];
}

struct StartFigures {
  double ms_to_first_paint;
  std::size_t bytes;
  long peak_kb;
};

// Time from the start of the process to the end of its first paint (the first
// byte after which the output is quiet for 100 ms; the quiet time is not counted).
StartFigures measure_start(const std::vector<std::string>& argv, Child* keep = nullptr) {
  const auto start = Clock::now();
  Child c = spawn(argv);
  Clock::time_point first{};
  std::string out;
  auto last = start;
  for (;;) {
    std::string more = read_until_quiet(c.fd, std::chrono::milliseconds(100),
                                        std::chrono::seconds(5), out.empty() ? &first : nullptr);
    if (more.empty()) break;
    out += more;
    last = Clock::now() - std::chrono::milliseconds(100);
    if (out.size() > 1000) break;
  }
  StartFigures f{std::chrono::duration<double, std::milli>(last - start).count(), out.size(),
                 peak_rss_kb(c.pid)};
  if (keep)
    *keep = c;
  else
    finish(c);
  return f;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) {
    std::fprintf(stderr, "usage: %s IRA60_BINARY [KEYS]\n", argv[0]);
    return 2;
  }
  const int keys = argc > 2 ? std::atoi(argv[2]) : 200;
  signal(SIGPIPE, SIG_IGN);

  // Start-up, several runs each; the medians are reported.
  std::vector<double> ira_ms, dialog_ms;
  std::size_t ira_bytes = 0, dialog_bytes = 0;
  long ira_kb = 0, dialog_kb = 0;
  const bool have_dialog = std::system("command -v dialog >/dev/null 2>&1") == 0;
  for (int i = 0; i < 7; ++i) {
    const StartFigures a = measure_start({argv[1]});
    ira_ms.push_back(a.ms_to_first_paint);
    ira_bytes = a.bytes;
    ira_kb = std::max(ira_kb, a.peak_kb);
    if (have_dialog) {
      const StartFigures d =
          measure_start({"dialog", "--msgbox", "ira60 benchmark reference", "8", "40"});
      dialog_ms.push_back(d.ms_to_first_paint);
      dialog_bytes = d.bytes;
      dialog_kb = std::max(dialog_kb, d.peak_kb);
    }
  }

  // Keystrokes: Home, then alternately a digit (one cell of the contribution field
  // changes, the cursor moves right) and Left (only the cursor moves).
  Child c;
  measure_start({argv[1]}, &c);
  auto send = [](Child& child, const char* bytes) {
    const long long before = cpu_ns(child.pid);
    if (write(child.fd, bytes, std::char_traits<char>::length(bytes)) < 0)
      return std::pair{0.0, std::size_t{0}};
    const std::string out =
        read_until_quiet(child.fd, std::chrono::milliseconds(15), std::chrono::seconds(2));
    return std::pair{(cpu_ns(child.pid) - before) / 1000.0, out.size()};
  };
  send(c, "\x1b[H");  // Home
  const auto ticks_before = user_system_ticks(c.pid);
  std::vector<double> digit_us, left_us, digit_bytes, left_bytes;
  for (int i = 0; i < keys; ++i) {
    const char digit[2] = {static_cast<char>('1' + i % 9), 0};
    auto [us, bytes] = send(c, digit);
    digit_us.push_back(us);
    digit_bytes.push_back(static_cast<double>(bytes));
    auto [lus, lbytes] = send(c, "\x1b[D");  // Left
    left_us.push_back(lus);
    left_bytes.push_back(static_cast<double>(lbytes));
  }
  const long run_kb = peak_rss_kb(c.pid);
  const auto ticks_after = user_system_ticks(c.pid);
  finish(c);

  // The floor under any program here: cat in raw mode echoing each key, which costs
  // the same wake-up, read and write in the kernel and does nothing else.
  Child echo = spawn({"sh", "-c", "stty raw -echo; exec cat"});
  read_until_quiet(echo.fd, std::chrono::milliseconds(200), std::chrono::seconds(2));
  std::vector<double> echo_us;
  for (int i = 0; i < keys; ++i) echo_us.push_back(send(echo, "5").first);
  finish(echo);

  std::printf("ira60 first paint: %.2f ms (median of %zu), %zu bytes, peak RSS %ld kB\n",
              median(ira_ms), ira_ms.size(), ira_bytes, std::max(ira_kb, run_kb));
  if (have_dialog)
    std::printf(
        "dialog --msgbox first paint: %.2f ms (median of %zu), %zu bytes, peak RSS %ld kB\n",
        median(dialog_ms), dialog_ms.size(), dialog_bytes, dialog_kb);
  else
    std::printf("dialog not installed: no reference figures\n");
  std::printf(
      "typed digit (one cell changes): median %.0f bytes, max %.0f bytes, median CPU %.1f us\n",
      median(digit_bytes), *std::max_element(digit_bytes.begin(), digit_bytes.end()),
      median(digit_us));
  std::printf("Left (cursor only): median %.0f bytes, median CPU %.1f us\n", median(left_bytes),
              median(left_us));
  std::vector<double> all = digit_us;
  all.insert(all.end(), left_us.begin(), left_us.end());
  std::printf("CPU per keystroke, edit plus render: median %.1f us over %zu keys\n", median(all),
              all.size());
  const double us_per_tick = 1e6 / static_cast<double>(sysconf(_SC_CLK_TCK));
  std::printf(
      "of that, in user space %.1f us and in the kernel %.1f us (mean, from clock ticks)\n",
      (ticks_after.first - ticks_before.first) * us_per_tick / static_cast<double>(all.size()),
      (ticks_after.second - ticks_before.second) * us_per_tick / static_cast<double>(all.size()));
  std::printf("floor, cat echoing each key in the same pty: median %.1f us\n", median(echo_us));
  std::printf("ira60 above that floor: median %.1f us per keystroke\n",
              median(all) - median(echo_us));
  return 0;
}
