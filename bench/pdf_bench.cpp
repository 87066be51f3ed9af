// Prints figures for printing the age-0 report (rate 8.0, starting age 0: 79 form
// rows, two pages) to PDF: wall time and peak resident memory of a fresh process
// that loads the PDF printer module and writes the document, against
// `enscript -B -o - | ps2pdf - out.pdf` on the same text, side by side; and,
// inside the module's process, the cost of loading it and of each document.
//
//   pdf_bench IRA60_BINARY [RUNS]
//
// The report comes from the real program, driven in a pseudo-terminal and
// printing into a file.
#include <dlfcn.h>
#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <span>
#include <string>
#include <thread>
#include <vector>

#include "platform/printers/pdf/pdf_module.h"

namespace {

using Clock = std::chrono::steady_clock;
namespace fs = std::filesystem;

double ms_since(Clock::time_point start) {
  return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

std::string read_file(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Reads and drops what the program shows, for `duration`.
void drain(int fd, std::chrono::milliseconds duration) {
  const auto end = Clock::now() + duration;
  char buf[4096];
  while (Clock::now() < end) {
    pollfd p{fd, POLLIN, 10};
    if (poll(&p, 1, 10) > 0 && read(fd, buf, sizeof buf) <= 0) return;
  }
}

// Runs the calculator in a pseudo-terminal, prints the age-0 report into a file
// and returns the report's bytes.
std::string age_zero_report(const std::string& ira60, const fs::path& file) {
  winsize ws{};
  ws.ws_row = 25;
  ws.ws_col = 80;
  int fd = -1;
  const pid_t pid = forkpty(&fd, nullptr, nullptr, &ws);
  if (pid == 0) {
    setenv("TERM", "xterm-256color", 1);
    setenv("IRA60_PRINTER", file.c_str(), 1);
    execl(ira60.c_str(), ira60.c_str(), static_cast<char*>(nullptr));
    _exit(127);
  }
  using namespace std::chrono_literals;
  drain(fd, 500ms);
  for (const char* keys : {"\r", "8.0", "0", "\r", "p"}) {
    if (write(fd, keys, std::char_traits<char>::length(keys)) < 0) break;
    drain(fd, 200ms);
  }
  for (int i = 0; i < 100 && !read_file(file).ends_with("\f\r"); ++i) drain(fd, 50ms);
  if (write(fd, "e", 1) < 0) kill(pid, SIGTERM);
  drain(fd, 300ms);
  kill(pid, SIGTERM);
  waitpid(pid, nullptr, 0);
  close(fd);
  return read_file(file);
}

struct Run {
  double ms = 0;
  long peak_kb = 0;
  std::string out;  // what the process printed
};

// Runs the command in a fresh process; its time, and the peak resident memory of
// it and of the processes it waited for.
Run measure(const std::vector<std::string>& argv) {
  int pipe_fds[2];
  if (pipe(pipe_fds) != 0) std::exit(1);
  const auto start = Clock::now();
  const pid_t pid = fork();
  if (pid == 0) {
    dup2(pipe_fds[1], 1);
    close(pipe_fds[0]);
    std::vector<char*> args;
    for (const auto& a : argv) args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    execv(args[0], args.data());
    _exit(127);
  }
  close(pipe_fds[1]);
  Run run;
  char buf[512];
  ssize_t n;
  while ((n = read(pipe_fds[0], buf, sizeof buf)) > 0)
    run.out.append(buf, static_cast<std::size_t>(n));
  close(pipe_fds[0]);
  int status = 0;
  rusage usage{};
  wait4(pid, &status, 0, &usage);
  run.ms = ms_since(start);
  run.peak_kb = usage.ru_maxrss;
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
    std::fprintf(stderr, "%s failed\n", argv[0].c_str());
    std::exit(1);
  }
  return run;
}

// The module's side: loads it, prints the report as one job, and says how long
// loading and the document took (the second document as a second job, appended).
int print_with_module(const char* module, const char* in, const char* out, bool twice) {
  const std::string bytes = read_file(in);
  const auto start = Clock::now();
  void* handle = dlopen(module, RTLD_NOW | RTLD_LOCAL);
  if (handle == nullptr) {
    std::fprintf(stderr, "%s\n", dlerror());
    return 1;
  }
  auto* make = reinterpret_cast<decltype(&ira60_pdf_printer)>(dlsym(handle, "ira60_pdf_printer"));
  const ira60_printer_ops* ops = nullptr;
  ira60_printer* made = make(out, &ops);
  const std::unique_ptr<ira::platform::Printer> printer =
      ira::platform::posix::adopt_module_printer(ops, made);
  const double load_ms = ms_since(start);
  double doc_ms[2] = {0, 0};
  for (int i = 0; i < (twice ? 2 : 1); ++i) {
    const auto doc_start = Clock::now();
    printer->begin_job();
    printer->write({reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size()});
    if (!printer->end_job()) return 1;
    doc_ms[i] = ms_since(doc_start);
  }
  std::printf("%f %f %f\n", load_ms, doc_ms[0], doc_ms[1]);
  return 0;
}

double median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return v.empty() ? 0 : v[v.size() / 2];
}

std::string pdf_pages(const fs::path& pdf) {
  FILE* p = popen(("pdfinfo '" + pdf.string() + "' 2>/dev/null").c_str(), "r");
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

}  // namespace

int main(int argc, char** argv) {
  if (argc == 2 && std::string(argv[1]) == "--idle") return 0;
  if (argc == 6 && std::string(argv[1]) == "--print") {
    return print_with_module(argv[2], argv[3], argv[4], std::string(argv[5]) == "2");
  }
  if (argc < 2) {
    std::fprintf(stderr, "usage: %s IRA60_BINARY [RUNS]\n", argv[0]);
    return 2;
  }
  const std::string ira60 = fs::absolute(argv[1]).string();
  const int runs = argc > 2 ? std::max(1, std::atoi(argv[2])) : 10;
  const std::string module = (fs::path(ira60).parent_path() / "libira60_pdf.so").string();
  char self[4096];
  const ssize_t self_len = readlink("/proc/self/exe", self, sizeof self - 1);
  if (self_len <= 0) return 1;
  const std::string bench(self, static_cast<std::size_t>(self_len));

  char pattern[] = "/tmp/ira60-pdf-bench-XXXXXX";
  if (mkdtemp(pattern) == nullptr) return 1;
  const fs::path dir = pattern;
  const fs::path text = dir / "age0.txt";
  const std::string report = age_zero_report(ira60, text);
  if (!report.ends_with("\f\r")) {
    std::fprintf(stderr, "the calculator printed no report\n");
    return 1;
  }
  std::printf("age-0 report: %zu bytes, %ld lines; %d runs each, median time, peak memory\n",
              report.size(), static_cast<long>(std::count(report.begin(), report.end(), '\n')) + 1,
              runs);

  const fs::path ours = dir / "ira60.pdf";
  const fs::path theirs = dir / "enscript.pdf";
  std::vector<double> ours_ms, load_ms, doc_ms, second_ms, theirs_ms;
  long ours_kb = 0, theirs_kb = 0;
  for (int i = 0; i < runs; ++i) {
    const Run a = measure({bench, "--print", module, text.string(), ours.string(), "1"});
    ours_ms.push_back(a.ms);
    ours_kb = std::max(ours_kb, a.peak_kb);
    double load = 0, doc = 0, second = 0;
    if (std::sscanf(a.out.c_str(), "%lf %lf %lf", &load, &doc, &second) == 3) {
      load_ms.push_back(load);
      doc_ms.push_back(doc);
    }
    const Run b = measure(
        {"/bin/sh", "-c",
         "enscript -B -q -o - '" + text.string() + "' | ps2pdf - '" + theirs.string() + "'"});
    theirs_ms.push_back(b.ms);
    theirs_kb = std::max(theirs_kb, b.peak_kb);
  }
  const Run idle = measure({bench, "--idle"});
  const Run twice =
      measure({bench, "--print", module, text.string(), (dir / "twice.pdf").string(), "2"});
  double load = 0, doc = 0, second = 0;
  std::sscanf(twice.out.c_str(), "%lf %lf %lf", &load, &doc, &second);

  std::printf("%-34s %9s %10s %9s %6s\n", "", "time ms", "peak KB", "PDF bytes", "pages");
  std::printf("%-34s %9.1f %10ld %9ju %6s\n", "ira60 PDF printer (process)", median(ours_ms),
              ours_kb, static_cast<std::uintmax_t>(fs::file_size(ours)), pdf_pages(ours).c_str());
  std::printf("%-34s %9.1f %10ld %9ju %6s\n", "enscript -B | ps2pdf", median(theirs_ms), theirs_kb,
              static_cast<std::uintmax_t>(fs::file_size(theirs)), pdf_pages(theirs).c_str());
  std::printf("%-34s %9.1f %10ld\n", "(the same process, printing nothing)", idle.ms, idle.peak_kb);
  std::printf(
      "inside the process: loading the module %.2f ms, the document %.2f ms,\n"
      "a second report appended (whole document again) %.2f ms\n",
      median(load_ms), median(doc_ms), second);
  fs::remove_all(dir);
  return 0;
}
