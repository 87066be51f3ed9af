// Prints figures for printing the age-0 report (rate 8.0, starting age 0: 79 form
// rows, two pages) to PDF with the ira60 program itself, beside three peers that
// turn the same text into PDF, on one table: wall time, peak resident memory,
// the document's bytes and pages.
//
//   - ira60: the real program in a pseudo-terminal with IRA60_PRINTER=pdf:PATH,
//     a fresh process each run; the time runs from P to the whole document in
//     place (it is renamed over PATH once written), so it holds loading the PDF
//     printer module; the memory is the program's own peak (VmHWM), screen and all;
//   - texttopdf (cups-filters) called as a print filter, `cupsfilter -m
//     application/pdf`, and `enscript -B | ps2pdf`, each on the report's text as
//     `ira60 --rate 8 --age 0 --report` writes it; their time is the whole command,
//     their memory the peak of its largest process.
//
// Each verdict gives ira60's median over the best peer's (the lowest median).
//
// Then ira60's own series: one run of the program printing 50 reports into one
// document (P, then N and the same inputs again), with the time of the 1st, 10th
// and 50th report and the program's resident memory (VmRSS) before the first P and
// at the E/N prompt after each: appending a report costs the same however long the
// document has grown, and what drawing it took is given back.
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

// Reads and drops what the program shows, for `duration`.
void drain(int fd, milliseconds duration) {
  const auto end = Clock::now() + duration;
  char buf[4096];
  while (Clock::now() < end) {
    pollfd p{fd, POLLIN, 0};
    if (poll(&p, 1, 10) > 0 && read(fd, buf, sizeof buf) <= 0) return;
  }
}

// One measured print.
struct Run {
  bool ok = false;
  double ms = 0;
  long peak_kb = 0;
};

// The ira60 program on its own 80 x 25 pseudo-terminal, printing to the PDF
// document `pdf`, which is removed first.
ira::testing::PtyChild start_printing(const std::string& ira60, const fs::path& pdf) {
  fs::remove(pdf);
  const std::string printer = "pdf:" + pdf.string();
  const ira::testing::PtyChild child = ira::testing::fork_on_pty(/*controlling=*/true);
  if (child.pid == 0) {
    setenv("TERM", "xterm-256color", 1);
    setenv("IRA60_PRINTER", printer.c_str(), 1);
    execl(ira60.c_str(), ira60.c_str(), static_cast<char*>(nullptr));
    _exit(127);
  }
  return child;
}

// The ira60 program printing the age-0 report to `pdf`: started in an 80 x 25
// pseudo-terminal, Enter keeps the contribution, 8.0, 0 and Enter give the total, and P
// prints; timed from P until the document is in place.
Run ira60_print(const std::string& ira60, const fs::path& pdf) {
  const ira::testing::PtyChild child = start_printing(ira60, pdf);
  const pid_t pid = child.pid;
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
  drain(fd, milliseconds(100));
  if (write(fd, "e", 1) < 0) kill(pid, SIGTERM);
  drain(fd, milliseconds(200));
  kill(pid, SIGTERM);
  int status = 0;
  rusage usage{};
  wait4(pid, &status, 0, &usage);
  close(fd);
  run.peak_kb = usage.ru_maxrss;
  return run;
}

// The resident memory of process `pid` now, in kB (VmRSS); 0 when unknown.
long resident_kb(pid_t pid) {
  std::ifstream status("/proc/" + std::to_string(pid) + "/status");
  for (std::string line; std::getline(status, line);)
    if (line.starts_with("VmRSS:")) return std::atol(line.c_str() + 6);
  return 0;
}

// A report of the series: its time from P to the grown document in place, and the
// program's VmRSS at the prompt after it.
struct SeriesReport {
  double ms = 0;
  long rss_kb = 0;
};

// One ira60 process printing `jobs` age-0 reports into the document `pdf`; empty
// when a report did not arrive. `before_kb` gets the VmRSS before the first P.
std::vector<SeriesReport> ira60_series(const std::string& ira60, const fs::path& pdf, int jobs,
                                       long& before_kb) {
  const ira::testing::PtyChild child = start_printing(ira60, pdf);
  const pid_t pid = child.pid;
  const int fd = child.master;
  std::vector<SeriesReport> reports;
  drain(fd, milliseconds(300));
  // The report leaves the age at 60: each pass enters the inputs again.
  const auto enter_inputs = [&] {
    for (const char* keys : {"\r", "8.0", "0", "\r"}) {
      if (write(fd, keys, std::char_traits<char>::length(keys)) < 0) return false;
      drain(fd, milliseconds(60));
    }
    return true;
  };
  bool ok = enter_inputs();
  before_kb = resident_kb(pid);
  for (int k = 0; ok && k < jobs; ++k) {
    // The document is replaced whole, so a new size means the report is in.
    const auto size_before = fs::exists(pdf) ? fs::file_size(pdf) : 0;
    const auto start = Clock::now();
    ok = write(fd, "p", 1) == 1;
    const auto give_up = start + std::chrono::seconds(10);
    bool in = false;
    while (ok && !in && Clock::now() < give_up) {
      drain(fd, milliseconds(1));
      std::error_code error;
      const auto size = fs::file_size(pdf, error);
      in = !error && size != size_before;
    }
    if (!in) break;
    const double ms = ms_between(start, Clock::now());
    drain(fd, milliseconds(150));  // the E/N prompt
    reports.push_back({ms, resident_kb(pid)});
    ok = write(fd, "n", 1) == 1 && (drain(fd, milliseconds(100)), enter_inputs());
  }
  if (write(fd, "e", 1) < 0) kill(pid, SIGTERM);
  drain(fd, milliseconds(200));
  kill(pid, SIGTERM);
  waitpid(pid, nullptr, 0);
  close(fd);
  if (static_cast<int>(reports.size()) != jobs) reports.clear();
  return reports;
}

// `command` through the shell, standard output into `out`, standard error dropped;
// its time, and the peak memory of its largest process.
Run shell_print(const std::string& command, const fs::path& out) {
  fs::remove(out);
  const auto start = Clock::now();
  const pid_t pid = fork();
  if (pid == 0) {
    const int to = open(out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    const int null = open("/dev/null", O_WRONLY);
    if (to < 0 || null < 0) _exit(127);
    dup2(to, 1);
    dup2(null, 2);
    execl("/bin/sh", "sh", "-c", command.c_str(), static_cast<char*>(nullptr));
    _exit(127);
  }
  int status = 0;
  rusage usage{};
  wait4(pid, &status, 0, &usage);
  Run run;
  run.ms = ms_between(start, Clock::now());
  run.peak_kb = usage.ru_maxrss;
  run.ok = WIFEXITED(status) && WEXITSTATUS(status) == 0 && fs::exists(out) &&
           read_file(out).starts_with("%PDF");
  return run;
}

double median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  const std::size_t n = v.size();
  return n == 0 ? 0 : n % 2 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2;
}

std::string pdf_pages(const fs::path& pdf) {
  FILE* p = popen(("pdfinfo " + quote(pdf.string()) + " 2>/dev/null").c_str(), "r");
  std::string out;
  char buf[1024];
  std::size_t n;
  while (p != nullptr && (n = fread(buf, 1, sizeof buf, p)) > 0) out.append(buf, n);
  if (p != nullptr) pclose(p);
  const auto at = out.find("Pages:");
  if (at == std::string::npos) return "?";
  const auto from = out.find_first_not_of(' ', at + 6);
  return out.substr(from, out.find('\n', from) - from);
}

// One printer on the table: how it prints, and what it measured.
struct Entry {
  Entry(std::string name_, std::string missing_, std::function<Run(const fs::path&)> print_)
      : name(std::move(name_)), missing(std::move(missing_)), print(std::move(print_)) {}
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

// ira60's median over the best peer's, as a verdict ("met: 0.42 x texttopdf").
std::string verdict(const std::vector<Entry>& entries, std::vector<double> Entry::*figure) {
  const Entry& own = entries[0];
  if ((own.*figure).empty()) return "no figure";
  std::optional<std::size_t> best;
  for (std::size_t e = 1; e < entries.size(); ++e)
    if (!(entries[e].*figure).empty() &&
        (!best || median(entries[e].*figure) < median(entries[*best].*figure)))
      best = e;
  if (!best) return "no peer figure";
  const double peer = median(entries[*best].*figure);
  const double ratio = median(own.*figure) / peer;
  char text[96];
  std::snprintf(text, sizeof text, "%s: %.2f x %s", ratio <= 1.0 ? "met" : "NOT MET", ratio,
                entries[*best].name.c_str());
  return text;
}

void print_table(const std::vector<Entry>& entries) {
  std::printf("%-30s %9s %9s %10s %6s\n", "", "time ms", "peak kB", "PDF bytes", "pages");
  for (const Entry& e : entries) {
    if (!e.missing.empty()) {
      std::printf("%-30s %s\n", e.name.c_str(), e.missing.c_str());
    } else if (e.failed || e.ms.empty()) {
      std::printf("%-30s failed\n", e.name.c_str());
    } else {
      std::printf("%-30s %9.1f %9.0f %10ju %6s\n", e.name.c_str(), median(e.ms), median(e.kb),
                  static_cast<std::uintmax_t>(fs::file_size(e.pdf)), pdf_pages(e.pdf).c_str());
    }
  }
  std::printf("ira60's verdict, time: %s\n", verdict(entries, &Entry::ms).c_str());
  std::printf("ira60's verdict, peak memory: %s\n", verdict(entries, &Entry::kb).c_str());
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) {
    std::fprintf(stderr, "usage: %s IRA60_BINARY [RUNS]\n", argv[0]);
    return 2;
  }
  const std::string ira60 = fs::absolute(argv[1]).string();
  const int runs = argc > 2 ? std::max(1, std::atoi(argv[2])) : 10;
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
  entries.emplace_back("ira60 (pdf printer)", "",
                       [&](const fs::path& pdf) { return ira60_print(ira60, pdf); });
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
      "age-0 report: %zu bytes, %ld lines; %d runs each, interleaved; medians of time and "
      "peak memory\n",
      report.size(), static_cast<long>(std::count(report.begin(), report.end(), '\n')) + 1, runs);
  measure(entries, dir, runs);
  print_table(entries);

  constexpr int kJobs = 50;
  const fs::path fifty = dir / "fifty.pdf";
  long before_kb = 0;
  const std::vector<SeriesReport> series = ira60_series(ira60, fifty, kJobs, before_kb);
  if (series.empty()) {
    std::fprintf(stderr, "the run of %d reports did not print them all\n", kJobs);
    return 1;
  }
  std::printf(
      "\nira60's own: one run of %d reports appended to one document (%ju bytes, %s pages)\n",
      kJobs, static_cast<std::uintmax_t>(fs::file_size(fifty)), pdf_pages(fifty).c_str());
  std::printf("%-30s %9s %9s\n", "", "time ms", "VmRSS kB");
  std::printf("%-30s %9s %9ld\n", "before the first P", "", before_kb);
  for (const int k : {1, 10, 50})
    std::printf("%-30s %9.1f %9ld\n", ("report k = " + std::to_string(k)).c_str(), series[k - 1].ms,
                series[k - 1].rss_kb);
  const double growth = series[kJobs - 1].ms / series[0].ms;
  std::printf("the 50th report took %.2f x the first (target at most 2): %s\n", growth,
              growth <= 2.0 ? "met" : "NOT MET");
  fs::remove_all(dir);
  return entries[0].failed ? 1 : 0;
}
