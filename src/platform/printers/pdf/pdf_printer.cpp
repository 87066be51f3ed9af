// The PDF printer: a job collected as bytes, its pages added to the document when
// it ends.
#include "platform/printers/pdf/pdf_printer.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <functional>
#include <utility>
#include <vector>

#include "platform/pc_status.h"
#include "platform/printers/module/module_loader.h"
#include "platform/printers/pdf/document_path.h"
#include "platform/printers/pdf/pdf_document.h"
#include "platform/printers/pdf/pdf_draw_module.h"

namespace ira::platform::printers::pdf {

namespace {

bool is_directory(const std::string& path) {
  struct stat st {};
  return ::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

// The drawing module's entry points, loaded in the child that needs them.
struct DrawModule {
  decltype(&ira60_pdf_print_job) print_job = nullptr;
  decltype(&ira60_pdf_document_problem) document_problem = nullptr;
  decltype(&ira60_pdf_font_in_use) font_in_use = nullptr;
  std::string problem;  // why it is not loaded
};

const DrawModule& draw_module() {
  static const DrawModule module = [] {
    const printers::LoadedModule loaded = printers::load_module(
        kPdfDrawModuleFile, IRA60_PDF_DRAW_INTERFACE_VERSION,
        {"ira60_pdf_print_job", "ira60_pdf_document_problem", "ira60_pdf_font_in_use"});
    if (!loaded.loaded()) return DrawModule{nullptr, nullptr, nullptr, loaded.problem};
    return DrawModule{
        reinterpret_cast<decltype(&ira60_pdf_print_job)>(loaded.entry_points[0]),
        reinterpret_cast<decltype(&ira60_pdf_document_problem)>(loaded.entry_points[1]),
        reinterpret_cast<decltype(&ira60_pdf_font_in_use)>(loaded.entry_points[2]),
        {}};
  }();
  return module;
}

// A text the drawing module copies out: its length first, then the text.
std::string module_text(const std::function<std::size_t(char*, std::size_t)>& copy) {
  const std::size_t length = copy(nullptr, 0);
  std::string text(length, '\0');
  copy(text.data(), length + 1);
  return text;
}

// Draws the job and adds its pages to the document; 0 or the errno of the failure.
int print_pages(const std::string& path, const std::vector<std::uint8_t>& job, const Paper& paper) {
  const DrawModule& module = draw_module();
  if (module.print_job == nullptr) return ENOENT;
  return module.print_job(path.c_str(), job.data(), job.size(), paper.width, paper.height);
}

// The child that prints a job: the terminal's keys and the program's handlers are
// the parent's business, so the child keeps to the default actions and ignores
// the keyboard's signals, finishing the job whatever the user presses.
void become_print_child() {
  for (int signal = 1; signal < NSIG; ++signal) {
    struct sigaction now {};
    if (sigaction(signal, nullptr, &now) == 0 && now.sa_handler != SIG_IGN &&
        now.sa_handler != SIG_DFL)
      ::signal(signal, SIG_DFL);
  }
  for (const int signal : {SIGINT, SIGQUIT, SIGTSTP, SIGTTIN, SIGTTOU, SIGHUP})
    ::signal(signal, SIG_IGN);
  sigset_t none;
  sigemptyset(&none);
  sigprocmask(SIG_SETMASK, &none, nullptr);
}

// What `work` returns, worked out in a child process so that the memory it takes
// (reading and parsing a document) is returned with the child; here when no child
// can be made, and `failed` when the child ended without an answer.
std::string in_child(const std::function<std::string()>& work, const std::string& failed) {
  int fds[2];
  if (::pipe2(fds, O_CLOEXEC) != 0) return work();
  const pid_t child = ::fork();
  if (child < 0) {
    ::close(fds[0]);
    ::close(fds[1]);
    return work();
  }
  if (child == 0) {
    become_print_child();
    ::close(fds[0]);
    const std::string text = work();
    const bool written = text.empty() || ::write(fds[1], text.data(), text.size()) ==
                                             static_cast<ssize_t>(text.size());
    ::_exit(written ? 0 : 1);
  }
  ::close(fds[1]);
  std::string text;
  char buf[512];
  for (;;) {
    const ssize_t n = ::read(fds[0], buf, sizeof buf);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    text.append(buf, static_cast<std::size_t>(n));
  }
  ::close(fds[0]);
  int status = 0;
  while (::waitpid(child, &status, 0) < 0 && errno == EINTR) {
  }
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) return failed;
  return text;
}

// The document at `path` as stat() sees it; none when there is no file there.
std::optional<PdfPrinter::Written> document_state(const std::string& path) {
  struct stat st {};
  if (::stat(document_file(path).c_str(), &st) != 0) return std::nullopt;
  return PdfPrinter::Written{st.st_dev, st.st_ino, static_cast<std::uint64_t>(st.st_size),
                             st.st_mtim.tv_sec * 1'000'000'000LL + st.st_mtim.tv_nsec};
}

}  // namespace

PdfPrinter::PdfPrinter(std::string path, Paper paper)
    : path_(std::move(path)), paper_(std::move(paper)) {}

PdfPrinter::~PdfPrinter() {
  if (job_.left_unfinished()) end_job();
}

std::uint8_t PdfPrinter::status() {
  return not_ready_reason().empty() ? kPcReady : kPcNoPrinter;
}

std::string PdfPrinter::not_ready_reason() {
  if (std::string problem = paper_problem(paper_); !problem.empty()) return problem;
  const std::string dir = directory_of(document_file(path_));
  if (!is_directory(dir)) return "the directory " + dir + " does not exist";
  if (::access(dir.c_str(), W_OK | X_OK) != 0)
    return "the directory " + dir + " may not be written";
  // A directory at the path could never be replaced by the document.
  if (path_.ends_with('/') || is_directory(path_)) return path_ + " is a directory";
  // No document yet, or still the one this printer wrote last: there is nothing to
  // read, so no child and no drawing library, only a look that the drawing module
  // is there for the job.
  if (const auto seen = document_state(path_); !seen || seen == written_) {
    for (const std::string& place : module_places(kPdfDrawModuleFile))
      if (::access(place.c_str(), R_OK) == 0) return {};
    return std::string("printing to PDF needs its drawing module: the module ") +
           kPdfDrawModuleFile + " is not installed";
  }
  return in_child(
      [this] {
        const DrawModule& module = draw_module();
        if (module.document_problem == nullptr)
          return "printing to PDF needs its drawing module: " + module.problem;
        return module_text([this, &module](char* text, std::size_t size) {
          return module.document_problem(path_.c_str(), text, size);
        });
      },
      path_ + " could not be read");
}

std::string PdfPrinter::note() {
  const std::string font = in_child(
      [] {
        const DrawModule& module = draw_module();
        if (module.font_in_use == nullptr) return std::string();
        return module_text(module.font_in_use);
      },
      {});
  if (font.empty()) return {};
  return std::string("DejaVu Sans Mono (") + kFontFile + ") cannot be opened; the document uses " +
         font;
}

void PdfPrinter::begin_job() {
  job_.begin();
}

PrinterWrite PdfPrinter::write(std::span<const std::uint8_t> bytes) {
  job_.add(bytes);
  return {bytes.size(), PrinterWrite::Status::kOk};
}

bool PdfPrinter::end_job() {
  if (!job_.open()) return true;
  if (const std::string problem = paper_problem(paper_); !problem.empty()) {
    last_error_ = EINVAL;
  } else if (const pid_t child = ::fork(); child == 0) {
    become_print_child();
    ::_exit(print_pages(path_, job_.bytes(), paper_));
  } else if (child < 0) {
    // Without a child the job is printed here; its memory is freed all the same.
    last_error_ = print_pages(path_, job_.bytes(), paper_);
  } else {
    int status = 0;
    while (::waitpid(child, &status, 0) < 0 && errno == EINTR) {
    }
    last_error_ = WIFEXITED(status) ? WEXITSTATUS(status) : EIO;
  }
  if (last_error_ != 0) {
    job_.failed();
    written_.reset();
    return false;
  }
  job_.handed_over();
  written_ = document_state(path_);
  return true;
}

}  // namespace ira::platform::printers::pdf
