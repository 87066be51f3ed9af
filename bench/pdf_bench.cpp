// Prints figures for printing the age-0 report (rate 8.0, starting age 0: 79 form
// rows, two pages) to PDF with the ira60 program itself, beside three peers that
// turn the same text into PDF, on one table: wall time, peak resident memory,
// the document's bytes and pages.
//
//   - ira60 P: the real program in a pseudo-terminal with IRA60_PRINTER=pdf:PATH,
//     a fresh process each run; the time runs from P to the whole document in
//     place (it is renamed over PATH once written), so it holds loading the PDF
//     printer module;
//   - ira60 --print: `ira60 --rate 8 --age 0 --print --printer pdf:PATH`, the
//     whole command;
//   - texttopdf (cups-filters) called as a print filter, `cupsfilter -m
//     application/pdf`, and `enscript -B | ps2pdf`, each on the report's text as
//     `ira60 --rate 8 --age 0 --report` writes it; their time is the whole command.
//
// Every peak memory is measured one way: the largest peak resident set
// (ru_maxrss) of the process that was started and of all it waited for, so for
// ira60 the drawing child, for a peer its largest program.
//
// Every figure is a median over interleaved runs, with its spread (the middle
// half of the runs, first to third quartile). A verdict compares ira60's figure
// with its target: "met" or "NOT MET" only when the whole spread of the ratio (the
// quartiles of one over those of the other) lies on one side of the target, else
// "too noisy to judge".
//
// Then ira60's own series, on both paths, P in one program and --print a new
// program for each report: 50 reports appended to one document, again and again
// (at least 10 series each, interleaved), with the time of the 1st, 10th and 50th
// report, and the instructions of each counted by callgrind in one more series
// (those do not vary from run to run): for P what the processes of the report do
// in the modules' entry points (drawing, adding and any reading), for --print the
// whole command, every process of it; and the peak memory of --print's 1st and
// 50th report against texttopdf's. The target: the 50th report costs at most
// 1.2 x the first.
//
//   pdf_bench IRA60_BINARY [RUNS]
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "pty_driver.h"

namespace {

using Clock = std::chrono::steady_clock;
using std::chrono::milliseconds;
namespace fs = std::filesystem;

constexpr const char* kFilters = "/usr/lib/cups/filter";
// The reports of a series, and the ones whose figures are shown.
constexpr int kJobs = 50;
constexpr int kShown[] = {1, 10, 50};
// The 50th report may cost this much more than the first.
constexpr double kGrowthTarget = 1.2;

double ms_between(Clock::time_point a, Clock::time_point b) {
  return std::chrono::duration<double, std::milli>(b - a).count();
}

std::string read_file(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

std::string quote(const std::string& s) {
  std::string q = "'";
  for (char c : s) q += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return q + "'";
}

// What a command printed on standard output.
std::string output_of(const std::string& command) {
  FILE* p = popen((command + " 2>/dev/null").c_str(), "r");
  std::string out;
  char buf[1024];
  std::size_t n;
  while (p != nullptr && (n = fread(buf, 1, sizeof buf, p)) > 0) out.append(buf, n);
  if (p != nullptr) pclose(p);
  return out;
}

// Reads and drops what the program shows, for `duration`.
void drain(int fd, milliseconds duration) {
  const auto end = Clock::now() + duration;
  char buf[4096];
  while (Clock::now() < end) {
    pollfd p{fd, POLLIN, 0};
    if (poll(&p, 1, 10) > 0 && read(fd, buf, sizeof buf) <= 0) return;
  }
}

// A median and the quartiles around it.
struct Spread {
  double median = 0, low = 0, high = 0;
};

double quantile(std::vector<double> v, double q) {
  if (v.empty()) return 0;
  std::sort(v.begin(), v.end());
  const double at = q * static_cast<double>(v.size() - 1);
  const auto below = static_cast<std::size_t>(at);
  const std::size_t above = std::min(below + 1, v.size() - 1);
  return v[below] + (v[above] - v[below]) * (at - static_cast<double>(below));
}

Spread spread_of(const std::vector<double>& v) {
  return {quantile(v, 0.5), quantile(v, 0.25), quantile(v, 0.75)};
}

// "19.7 (18.9-20.4)": the median and its spread.
std::string shown(const Spread& s, const char* format = "%.1f") {
  char text[96];
  const std::string f = std::string(format) + " (" + format + "-" + format + ")";
  std::snprintf(text, sizeof text, f.c_str(), s.median, s.low, s.high);
  return text;
}

// The ratio of two figures with its spread: the quartiles of one over those of
// the other.
Spread ratio_of(const Spread& a, const Spread& b) {
  if (b.median <= 0 || b.low <= 0 || b.high <= 0) return {};
  return {a.median / b.median, a.low / b.high, a.high / b.low};
}

// "met: 0.87 x texttopdf (0.80-0.95)", or too noisy when the spread crosses the
// target.
std::string verdict(const Spread& ratio, double target, const std::string& of) {
  char text[160];
  const char* word = ratio.high <= target ? "met"
                     : ratio.low > target ? "NOT MET"
                                          : "too noisy to judge";
  std::snprintf(text, sizeof text, "%s: %.2f x %s (%.2f-%.2f; target at most %.2f)", word,
                ratio.median, of.c_str(), ratio.low, ratio.high, target);
  return text;
}

// One measured print.
struct Run {
  bool ok = false;
  double ms = 0;
  long peak_kb = 0;
};

// The ira60 program on its own 80 x 25 pseudo-terminal, printing to the PDF
// document `pdf`, which is removed first; `wrapper` (a tool and its options) in
// front of it when not empty.
ira::testing::PtyChild start_printing(const std::string& ira60, const fs::path& pdf,
                                      const std::vector<std::string>& wrapper = {}) {
  fs::remove(pdf);
  const std::string printer = "pdf:" + pdf.string();
  const ira::testing::PtyChild child = ira::testing::fork_on_pty(/*controlling=*/true);
  if (child.pid == 0) {
    setenv("TERM", "xterm-256color", 1);
    setenv("IRA60_PRINTER", printer.c_str(), 1);
    std::vector<char*> argv;
    for (const std::string& w : wrapper) argv.push_back(const_cast<char*>(w.c_str()));
    argv.push_back(const_cast<char*>(ira60.c_str()));
    argv.push_back(nullptr);
    execvp(argv[0], argv.data());
    _exit(127);
  }
  return child;
}

// Ends the program at its final choice and waits for it; its rusage.
rusage end_program(const ira::testing::PtyChild& child, milliseconds settle) {
  drain(child.master, settle);
  if (write(child.master, "e", 1) < 0) kill(child.pid, SIGTERM);
  drain(child.master, settle * 2);
  kill(child.pid, SIGTERM);
  int status = 0;
  rusage usage{};
  wait4(child.pid, &status, 0, &usage);
  close(child.master);
  return usage;
}

// The ira60 program printing the age-0 report to `pdf`: started in an 80 x 25
// pseudo-terminal, Enter keeps the contribution, 8.0, 0 and Enter give the total, and P
// prints; timed from P until the document is in place.
Run ira60_print(const std::string& ira60, const fs::path& pdf) {
  const ira::testing::PtyChild child = start_printing(ira60, pdf);
  const int fd = child.master;
  Run run;
  drain(fd, milliseconds(300));
  for (const char* keys : {"\r", "8.0", "0", "\r"}) {
    if (write(fd, keys, std::char_traits<char>::length(keys)) < 0) break;
    drain(fd, milliseconds(100));
  }
  const auto start = Clock::now();
  if (write(fd, "p", 1) == 1) {
    const auto give_up = start + std::chrono::seconds(10);
    while (Clock::now() < give_up && !fs::exists(pdf)) drain(fd, milliseconds(1));
    run.ok = fs::exists(pdf);
    run.ms = ms_between(start, Clock::now());
  }
  run.peak_kb = end_program(child, milliseconds(100)).ru_maxrss;
  return run;
}

// `argv` run with standard output into `out` (nothing when empty) and standard
// error dropped; its time, and the peak memory of its largest process.
Run timed(const std::vector<std::string>& argv, const fs::path& out = {}) {
  const auto start = Clock::now();
  const pid_t pid = fork();
  if (pid == 0) {
    const int to =
        open(out.empty() ? "/dev/null" : out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    const int null = open("/dev/null", O_RDWR);
    if (to < 0 || null < 0) _exit(127);
    dup2(null, 0);
    dup2(to, 1);
    dup2(null, 2);
    std::vector<char*> args;
    for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    execvp(args[0], args.data());
    _exit(127);
  }
  int status = 0;
  rusage usage{};
  wait4(pid, &status, 0, &usage);
  Run run;
  run.ms = ms_between(start, Clock::now());
  run.peak_kb = usage.ru_maxrss;
  run.ok = WIFEXITED(status) && WEXITSTATUS(status) == 0;
  return run;
}

// `command` through the shell, its output the PDF `out`.
Run shell_print(const std::string& command, const fs::path& out) {
  fs::remove(out);
  Run run = timed({"/bin/sh", "-c", command}, out);
  run.ok = run.ok && fs::exists(out) && read_file(out).starts_with("%PDF");
  return run;
}

std::vector<std::string> print_command(const std::string& ira60, const fs::path& pdf) {
  return {ira60, "--rate", "8", "--age", "0", "--print", "--printer", "pdf:" + pdf.string()};
}

std::string pdf_pages(const fs::path& pdf) {
  const std::string out = output_of("pdfinfo " + quote(pdf.string()));
  const auto at = out.find("Pages:");
  if (at == std::string::npos) return "?";
  const auto from = out.find_first_not_of(' ', at + 6);
  return out.substr(from, out.find('\n', from) - from);
}

// How many fonts pdffonts lists.
int pdf_font_count(const fs::path& pdf) {
  const std::string out = output_of("pdffonts " + quote(pdf.string()));
  const std::size_t rule = out.find("\n---");
  if (rule == std::string::npos) return -1;
  const auto rows = std::count(out.begin() + static_cast<long>(rule) + 1, out.end(), '\n');
  return static_cast<int>(rows) - 1;
}

// One printer on the table: how it prints, and what it measured.
struct Entry {
  Entry(std::string name, std::string missing, std::function<Run(const fs::path&)> print)
      : name(std::move(name)), missing(std::move(missing)), print(std::move(print)) {}
  std::string name;
  std::string missing;  // why it cannot run here; empty when it can
  std::function<Run(const fs::path&)> print;
  std::vector<double> ms, kb;
  fs::path pdf;
  bool failed = false;
};

// Runs every entry `runs` times, interleaved, into `dir`.
void measure(std::vector<Entry>& entries, const fs::path& dir, int runs) {
  for (int i = 0; i < runs; ++i)
    for (std::size_t e = 0; e < entries.size(); ++e) {
      Entry& entry = entries[e];
      if (!entry.missing.empty() || entry.failed) continue;
      entry.pdf = dir / ("out" + std::to_string(e) + ".pdf");
      const Run run = entry.print(entry.pdf);
      if (!run.ok) {
        entry.failed = true;
        continue;
      }
      entry.ms.push_back(run.ms);
      entry.kb.push_back(static_cast<double>(run.peak_kb));
    }
}

// Whether an executable `name` is in PATH or at that path.
bool installed(const std::string& name) {
  if (name.find('/') != std::string::npos) return access(name.c_str(), X_OK) == 0;
  return std::system(("command -v " + name + " >/dev/null 2>&1").c_str()) == 0;
}

bool measured(const Entry& e) {
  return e.missing.empty() && !e.failed && !e.ms.empty();
}

// The verdict of ira60's entry `own` against the peer with the lowest median, or
// the peer named `peer`.
std::string verdict_of(const std::vector<Entry>& entries, std::size_t own,
                       std::vector<double> Entry::*figure, const std::string& peer = {}) {
  if (!measured(entries[own])) return "no figure";
  std::optional<std::size_t> best;
  for (std::size_t e = 0; e < entries.size(); ++e) {
    if (entries[e].name.starts_with("ira60") || !measured(entries[e])) continue;
    if (!peer.empty() && entries[e].name != peer) continue;
    if (!best || quantile(entries[e].*figure, 0.5) < quantile(entries[*best].*figure, 0.5))
      best = e;
  }
  if (!best) return "no peer figure";
  return verdict(ratio_of(spread_of(entries[own].*figure), spread_of(entries[*best].*figure)), 1.0,
                 entries[*best].name);
}

void print_table(const std::vector<Entry>& entries) {
  std::printf("%-30s %-22s %-22s %10s %6s\n", "", "time ms", "peak kB", "PDF bytes", "pages");
  for (const Entry& e : entries) {
    if (!e.missing.empty()) {
      std::printf("%-30s %s\n", e.name.c_str(), e.missing.c_str());
    } else if (!measured(e)) {
      std::printf("%-30s failed\n", e.name.c_str());
    } else {
      std::printf("%-30s %-22s %-22s %10ju %6s\n", e.name.c_str(), shown(spread_of(e.ms)).c_str(),
                  shown(spread_of(e.kb), "%.0f").c_str(),
                  static_cast<std::uintmax_t>(fs::file_size(e.pdf)), pdf_pages(e.pdf).c_str());
    }
  }
  for (std::size_t own = 0; own < entries.size(); ++own) {
    if (!entries[own].name.starts_with("ira60")) continue;
    std::printf("%s, time: %s\n", entries[own].name.c_str(),
                verdict_of(entries, own, &Entry::ms).c_str());
    std::printf("%s, peak memory: %s\n", entries[own].name.c_str(),
                verdict_of(entries, own, &Entry::kb, "texttopdf").c_str());
  }
}

// One series: each report's time from its start to the grown document in place,
// and the resident memory of the program after it (P only).
struct Series {
  std::vector<double> ms;
  std::vector<long> rss_kb;
  std::vector<double> peak_kb;  // for --print, each command's peak
  long before_kb = 0;
  bool ok() const { return static_cast<int>(ms.size()) == kJobs; }
};

// The resident memory of process `pid` now, in kB (VmRSS); 0 when unknown.
long resident_kb(pid_t pid) {
  std::ifstream status("/proc/" + std::to_string(pid) + "/status");
  for (std::string line; std::getline(status, line);)
    if (line.starts_with("VmRSS:")) return std::atol(line.c_str() + 6);
  return 0;
}

// One ira60 process printing kJobs age-0 reports into the document `pdf` with P,
// then N and the same inputs again; `slow` stretches every wait (for a program
// under valgrind).
Series p_series(const std::string& ira60, const fs::path& pdf,
                const std::vector<std::string>& wrapper = {}, int slow = 1) {
  const ira::testing::PtyChild child = start_printing(ira60, pdf, wrapper);
  const int fd = child.master;
  Series series;
  drain(fd, milliseconds(300 * slow));
  // The report leaves the age at 60: each pass enters the inputs again.
  const auto enter_inputs = [&] {
    for (const char* keys : {"\r", "8.0", "0", "\r"}) {
      if (write(fd, keys, std::char_traits<char>::length(keys)) < 0) return false;
      drain(fd, milliseconds(60 * slow));
    }
    return true;
  };
  bool ok = enter_inputs();
  series.before_kb = resident_kb(child.pid);
  for (int k = 0; ok && k < kJobs; ++k) {
    // The document is replaced whole, so a new size means the report is in.
    const auto size_before = fs::exists(pdf) ? fs::file_size(pdf) : 0;
    const auto start = Clock::now();
    ok = write(fd, "p", 1) == 1;
    const auto give_up = start + std::chrono::seconds(10 * slow);
    bool in = false;
    while (ok && !in && Clock::now() < give_up) {
      drain(fd, milliseconds(1));
      std::error_code error;
      const auto size = fs::file_size(pdf, error);
      in = !error && size != size_before;
    }
    if (!in) break;
    series.ms.push_back(ms_between(start, Clock::now()));
    drain(fd, milliseconds(150 * slow));  // the E/N prompt
    series.rss_kb.push_back(resident_kb(child.pid));
    ok = write(fd, "n", 1) == 1 && (drain(fd, milliseconds(100 * slow)), enter_inputs());
  }
  end_program(child, milliseconds(100 * slow));
  return series;
}

// kJobs commands `ira60 --rate 8 --age 0 --print` into the document `pdf`, each
// with `wrapper` in front of it when `wrapped(k)` (k from 1).
Series print_series(const std::string& ira60, const fs::path& pdf,
                    const std::vector<std::string>& wrapper = {},
                    const std::function<bool(int)>& wrapped = {}) {
  fs::remove(pdf);
  Series series;
  for (int k = 1; k <= kJobs; ++k) {
    std::vector<std::string> argv = print_command(ira60, pdf);
    if (wrapped && wrapped(k)) argv.insert(argv.begin(), wrapper.begin(), wrapper.end());
    const Run run = timed(argv);
    if (!run.ok) break;
    series.ms.push_back(run.ms);
    series.peak_kb.push_back(static_cast<double>(run.peak_kb));
  }
  return series;
}

// The instructions callgrind counted in the files of `dir` named "cg.PID", one
// figure per process in the order they were made (by PID).
std::vector<std::pair<int, long long>> counted(const fs::path& dir) {
  std::vector<std::pair<int, long long>> found;
  for (const auto& e : fs::directory_iterator(dir)) {
    const std::string name = e.path().filename();
    if (!name.starts_with("cg.")) continue;
    const std::string text = read_file(e.path());
    std::size_t at = text.find("\nsummary: ");
    if (at == std::string::npos) at = text.find("\ntotals: ");
    if (at == std::string::npos) continue;
    found.emplace_back(std::atoi(name.c_str() + 3),
                       std::atoll(text.c_str() + text.find(' ', at) + 1));
    fs::remove(e.path());
  }
  std::sort(found.begin(), found.end());
  return found;
}

std::vector<std::string> callgrind(const fs::path& dir) {
  return {"valgrind", "--tool=callgrind", "--trace-children=yes",
          "--callgrind-out-file=" + (dir / "cg.%p").string()};
}

// The instructions of the reports kShown: for P the process that draws and adds
// each report, for --print each whole command. Empty when callgrind could not.
std::vector<long long> p_instructions(const std::string& ira60, const fs::path& dir) {
  const fs::path cg = dir / "cg-p";
  fs::create_directories(cg);
  // A forked child starts with its parent's counts: only what the child does in
  // the modules' entry points (drawing and adding, reading) is counted.
  std::vector<std::string> tool = callgrind(cg);
  tool.push_back("--toggle-collect=ira60_pdf_print_job");
  tool.push_back("--toggle-collect=ira60_pdf_document_problem");
  const Series series = p_series(ira60, dir / "cg-p.pdf", tool, 10);
  // Only the processes that draw and add a report enter the entry point, one per
  // report in the order of their process ids; the program and its other children
  // (the readiness checks) count nothing.
  std::vector<long long> drawing;
  for (const auto& [pid, n] : counted(cg))
    if (n > 0) drawing.push_back(n);
  if (!series.ok() || static_cast<int>(drawing.size()) != kJobs) return {};
  std::vector<long long> shown;
  for (const int k : kShown) shown.push_back(drawing[static_cast<std::size_t>(k - 1)]);
  return shown;
}

std::vector<long long> print_instructions(const std::string& ira60, const fs::path& dir) {
  const fs::path cg = dir / "cg-print";
  fs::create_directories(cg);
  std::vector<long long> shown;
  fs::remove(dir / "cg-print.pdf");
  for (int k = 1; k <= kJobs; ++k) {
    const bool count = std::find(std::begin(kShown), std::end(kShown), k) != std::end(kShown);
    std::vector<std::string> argv = print_command(ira60, dir / "cg-print.pdf");
    const std::vector<std::string> tool = callgrind(cg);
    if (count) argv.insert(argv.begin(), tool.begin(), tool.end());
    if (!timed(argv).ok) return {};
    if (!count) continue;
    long long sum = 0;
    for (const auto& [pid, n] : counted(cg)) sum += n;
    shown.push_back(sum);
  }
  return shown;
}

// The figures of one path's series: time and instructions of the reports shown,
// and the 50th report's over the first's.
// The peak memory of the --print series' 1st and 50th reports, against `peer`'s
// (texttopdf's) peak, when it was measured.
void print_peaks(const std::vector<Series>& runs, const std::optional<Spread>& peer) {
  if (runs.empty() || runs[0].peak_kb.empty()) return;
  for (const int k : {1, kJobs}) {
    std::vector<double> v;
    for (const Series& s : runs) v.push_back(s.peak_kb[static_cast<std::size_t>(k - 1)]);
    const Spread peak = spread_of(v);
    std::printf("report k = %d, peak memory: %s kB", k, shown(peak, "%.0f").c_str());
    if (peer) std::printf("; %s", verdict(ratio_of(peak, *peer), 1.0, "texttopdf").c_str());
    std::printf("\n");
  }
}

void print_series(const char* path, const std::vector<Series>& runs,
                  const std::vector<long long>& instructions, const fs::path& pdf) {
  std::printf(
      "\n%s: %zu series of %d reports appended to one document (%ju bytes, %s pages, %d font%s)\n",
      path, runs.size(), kJobs, static_cast<std::uintmax_t>(fs::file_size(pdf)),
      pdf_pages(pdf).c_str(), pdf_font_count(pdf), pdf_font_count(pdf) == 1 ? "" : "s");
  const bool with_rss = !runs.empty() && !runs[0].rss_kb.empty();
  std::printf("%-22s %-22s %14s%s\n", "", "time ms", "instructions", with_rss ? "   VmRSS kB" : "");
  const auto at = [&](int k) {
    std::vector<double> v;
    for (const Series& s : runs) v.push_back(s.ms[static_cast<std::size_t>(k - 1)]);
    return spread_of(v);
  };
  if (with_rss) {
    std::vector<double> before;
    for (const Series& s : runs) before.push_back(static_cast<double>(s.before_kb));
    std::printf("%-22s %-22s %14s %10.0f\n", "before the first P", "", "",
                spread_of(before).median);
  }
  for (std::size_t i = 0; i < std::size(kShown); ++i) {
    const int k = kShown[i];
    std::string rss;
    if (with_rss) {
      std::vector<double> v;
      for (const Series& s : runs)
        v.push_back(static_cast<double>(s.rss_kb[static_cast<std::size_t>(k - 1)]));
      char text[32];
      std::snprintf(text, sizeof text, " %10.0f", spread_of(v).median);
      rss = text;
    }
    std::printf("%-22s %-22s %14s%s\n", ("report k = " + std::to_string(k)).c_str(),
                shown(at(k)).c_str(),
                instructions.empty() ? "-" : std::to_string(instructions[i]).c_str(), rss.c_str());
  }
  std::printf("50th over 1st, time: %s\n",
              verdict(ratio_of(at(kJobs), at(1)), kGrowthTarget, "the first").c_str());
  if (instructions.empty()) {
    std::printf("50th over 1st, instructions: no figure (valgrind)\n");
  } else {
    const double ratio =
        static_cast<double>(instructions.back()) / static_cast<double>(instructions.front());
    std::printf("50th over 1st, instructions: %s: %.2f x the first (target at most %.2f)\n",
                ratio <= kGrowthTarget ? "met" : "NOT MET", ratio, kGrowthTarget);
  }
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) {
    std::fprintf(stderr, "usage: %s IRA60_BINARY [RUNS]\n", argv[0]);
    return 2;
  }
  const std::string ira60 = fs::absolute(argv[1]).string();
  const int runs = argc > 2 ? std::max(5, std::atoi(argv[2])) : 10;
  char pattern[] = "/tmp/ira60-pdf-bench-XXXXXX";
  if (mkdtemp(pattern) == nullptr) return 1;
  const fs::path dir = pattern;

  // The peers' text: the report as the program writes it.
  const fs::path text = dir / "age0.txt";
  if (std::system((quote(ira60) + " --rate 8 --age 0 --report >" + quote(text.string())).c_str()) !=
          0 ||
      !read_file(text).ends_with("\f\r")) {
    std::fprintf(stderr, "%s --report printed no report\n", argv[1]);
    return 1;
  }
  const std::string report = read_file(text);
  const std::string in = quote(text.string());
  const std::string texttopdf = std::string(kFilters) + "/texttopdf";

  std::vector<Entry> entries;
  entries.emplace_back("ira60 P (pdf printer)", "",
                       [&](const fs::path& pdf) { return ira60_print(ira60, pdf); });
  entries.emplace_back("ira60 --print", "", [&](const fs::path& pdf) {
    fs::remove(pdf);
    return timed(print_command(ira60, pdf));
  });
  entries.emplace_back("texttopdf", installed(texttopdf) ? "" : "not installed (cups-filters)",
                       [&](const fs::path& pdf) {
                         return shell_print(
                             "CHARSET=utf-8 " + texttopdf + " 1 user age0 1 '' " + in, pdf);
                       });
  entries.emplace_back(
      "cupsfilter -m application/pdf", installed("cupsfilter") ? "" : "not installed (cups)",
      [&](const fs::path& pdf) { return shell_print("cupsfilter -m application/pdf " + in, pdf); });
  entries.emplace_back(
      "enscript -B | ps2pdf",
      installed("enscript") && installed("ps2pdf") ? "" : "not installed (enscript, ghostscript)",
      [&](const fs::path& pdf) {
        return shell_print("enscript -B -q -o - " + in + " | ps2pdf - -", pdf);
      });

  std::printf(
      "age-0 report: %zu bytes, %ld lines; %d runs each, interleaved; medians (quartiles) of "
      "time and peak memory\n",
      report.size(), static_cast<long>(std::count(report.begin(), report.end(), '\n')) + 1, runs);
  measure(entries, dir, runs);
  print_table(entries);

  // The series, the two paths interleaved.
  const int series_runs = std::max(10, runs);
  std::vector<Series> p_runs, print_runs;
  for (int i = 0; i < series_runs; ++i) {
    Series p = p_series(ira60, dir / "p.pdf");
    Series printed = print_series(ira60, dir / "print.pdf");
    if (!p.ok() || !printed.ok()) {
      std::fprintf(stderr, "a series of %d reports did not print them all\n", kJobs);
      return 1;
    }
    p_runs.push_back(std::move(p));
    print_runs.push_back(std::move(printed));
  }
  const bool valgrind = installed("valgrind");
  print_series("ira60 P", p_runs, valgrind ? p_instructions(ira60, dir) : std::vector<long long>{},
               dir / "p.pdf");
  print_series("ira60 --print", print_runs,
               valgrind ? print_instructions(ira60, dir) : std::vector<long long>{},
               dir / "print.pdf");
  std::optional<Spread> texttopdf_peak;
  for (const Entry& e : entries)
    if (e.name == "texttopdf" && !e.kb.empty()) texttopdf_peak = spread_of(e.kb);
  print_peaks(print_runs, texttopdf_peak);
  fs::remove_all(dir);
  return measured(entries[0]) && measured(entries[1]) ? 0 : 1;
}
