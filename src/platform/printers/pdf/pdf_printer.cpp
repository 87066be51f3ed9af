// The PDF printer: a job collected as bytes, its pages added to the document when
// it ends.
#include "platform/printers/pdf/pdf_printer.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <thread>
#include <utility>
#include <vector>

#include "platform/pc_status.h"
#include "platform/printers/module/module_loader.h"
#include "platform/printers/pdf/document_path.h"
#include "platform/printers/pdf/own_reading.h"
#include "platform/printers/pdf/pdf_document.h"
#include "platform/printers/pdf/pdf_draw_module.h"
#include "platform/printers/pdf/pdf_module_support.h"
#include "platform/printers/pdf/pdf_read_module.h"
#include "platform/printers/pdf/pdf_tray.h"

namespace ira::platform::printers::pdf {

// The drawing module ends a child whose memory ran out as the child itself would.
static_assert(IRA60_PDF_OUT_OF_MEMORY_STATUS == PdfChild::kOutOfMemoryStatus);

namespace {

// How long the readiness check waits for a lock another printer holds while it
// adds a job (a matter of milliseconds), before it calls the directory locked.
constexpr std::chrono::milliseconds kLockLook{500};
constexpr std::chrono::milliseconds kLockLookRetry{20};
// How often the waiting end_job() looks at its child.
constexpr std::chrono::milliseconds kEndJobSlice{100};

bool is_directory(const std::string& path) {
  struct stat st {};
  return ::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

// The drawing module's entry points, loaded in the child that prints a job.
struct DrawModule {
  decltype(&ira60_pdf_print_job) print_job = nullptr;
  decltype(&ira60_pdf_font_in_use) font_in_use = nullptr;
  std::string problem;  // why it is not loaded
};

const DrawModule& draw_module() {
  static const DrawModule module = [] {
    const printers::LoadedModule loaded =
        printers::load_module(kPdfDrawModuleFile, IRA60_PDF_DRAW_INTERFACE_VERSION,
                              {"ira60_pdf_print_job", "ira60_pdf_font_in_use"});
    if (!loaded.loaded()) return DrawModule{nullptr, nullptr, loaded.problem};
    return DrawModule{reinterpret_cast<decltype(&ira60_pdf_print_job)>(loaded.entry_points[0]),
                      reinterpret_cast<decltype(&ira60_pdf_font_in_use)>(loaded.entry_points[1]),
                      {}};
  }();
  return module;
}

// The variable that keeps the TLS library from starting itself when it is loaded.
constexpr const char* kNoTlsStart = "GNUTLS_NO_IMPLICIT_INIT";

// The reading module's entry point, loaded in the child that reads a document.
struct ReadModule {
  decltype(&ira60_pdf_document_problem) document_problem = nullptr;
  std::string problem;  // why it is not loaded
};

const ReadModule& read_module() {
  static const ReadModule module = [] {
    // A reading never decrypts, signs or hashes, so the TLS library qpdf links is
    // left unstarted: its start-up at load is most of the reading's memory.
    const bool set = ::getenv(kNoTlsStart) == nullptr && ::setenv(kNoTlsStart, "1", 0) == 0;
    const printers::LoadedModule loaded = printers::load_module(
        kPdfReadModuleFile, IRA60_PDF_READ_INTERFACE_VERSION, {"ira60_pdf_document_problem"});
    if (set) ::unsetenv(kNoTlsStart);
    if (!loaded.loaded()) return ReadModule{nullptr, loaded.problem};
    return ReadModule{
        reinterpret_cast<decltype(&ira60_pdf_document_problem)>(loaded.entry_points[0]), {}};
  }();
  return module;
}

// Why the module `file` (its `role`: "drawing", "reading") did not load, in
// words: not installed, or broken.
std::string module_problem_of(const char* file, const char* role, const std::string& problem) {
  for (const std::string& place : module_places(file))
    if (::access(place.c_str(), F_OK) == 0)
      return std::string("the ") + role + " module is broken: " + problem;
  return std::string("printing to PDF needs its ") + role + " module: " + problem;
}

std::string draw_module_problem(const DrawModule& module) {
  return module_problem_of(kPdfDrawModuleFile, "drawing", module.problem);
}

std::string read_module_problem(const ReadModule& module) {
  return module_problem_of(kPdfReadModuleFile, "reading", module.problem);
}

// How long a text of a module may be before it is asked for again.
constexpr std::size_t kModuleTextRoom = 8192;

// A text a module copies out, asked for once (each call does the work again:
// reading a document) unless it is longer than kModuleTextRoom.
std::string module_text(const std::function<std::size_t(char*, std::size_t)>& copy) {
  std::string text(kModuleTextRoom, '\0');
  const std::size_t length = copy(text.data(), text.size());
  if (length >= text.size()) {
    text.assign(length + 1, '\0');
    copy(text.data(), text.size());
  }
  text.resize(length);
  return text;
}

bool say(int fd, std::string line) {
  if (fd < 0) return true;
  line += '\n';
  const char* data = line.data();
  std::size_t left = line.size();
  while (left > 0) {
    const ssize_t n = ::write(fd, data, left);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    data += n;
    left -= static_cast<std::size_t>(n);
  }
  return true;
}

// Why adding the job to `path` failed with `error`, in words.
std::string print_problem(const std::string& path, int error) {
  const DocumentFile where = document_file(path);
  if (!where.problem.empty()) return where.problem;
  switch (error) {
    case EWOULDBLOCK:
      return lock_held_problem(directory_of(where.file));
    case EINVAL:
      return not_a_document_problem(path);
    case ENOMEM:
      return too_big_to_read_problem(path);
    case E2BIG:
      return too_large_problem(path);
    case ENAMETOOLONG:
      return "no free temporary name for " + path + " was found in " + directory_of(where.file);
    case ENOSYS:
      return "the system's random source gave no temporary name for " + path;
    case ESTALE:
      return path + " changed while the report was being added to it";
    default:
      return path + " could not be written: " + std::strerror(error);
  }
}

// Reads the document at `path` in this child, as the reading module's entry point
// does: by its syntax alone when it is one as this printer writes it, otherwise
// with the reading module, loaded when first needed. The readiness check's
// child reads with it, and the job's when no reading found what the job needs.
std::size_t read_in_this_child(const char* path, char* text, std::size_t size, int tail_fd) {
  DocumentTail tail;
  std::string problem;
  // A document as this printer writes it is read by its syntax alone.
  if (own_document_problem(path, tail, problem)) {
    if (problem.empty()) put_tail(tail_fd, tail);
    return copy_out(problem, text, size);
  }
  const ReadModule& reader = read_module();
  if (reader.document_problem == nullptr) return copy_out(read_module_problem(reader), text, size);
  return reader.document_problem(path, text, size, tail_fd);
}

// Draws the job and adds its pages to the document, from `tail`, what a reading
// or the last job found of it (read in this child, under the directory's lock,
// when there is none or it is not of the document there now); 0 or the errno of
// the failure, whose reason goes to `note_fd` as its last line. The new
// document's tail goes to `tail_fd`.
int print_pages(const std::string& path, const std::vector<std::uint8_t>& job, const Paper& paper,
                const std::string& tail, int note_fd, int tail_fd) {
  const DrawModule& module = draw_module();
  if (module.print_job == nullptr) {
    say(note_fd, draw_module_problem(module));
    return ENOENT;
  }
  const int error =
      module.print_job(path.c_str(), job.data(), job.size(), paper.width, paper.height, tail.data(),
                       tail.size(), read_in_this_child, note_fd, tail_fd);
  if (error != 0) say(note_fd, print_problem(path, error));
  return error;
}

// Whether another process holds the lock on the directory, looked at for a while
// so that a printer adding its job now is not taken for one that keeps it.
bool directory_locked(const std::string& dir) {
  const int fd = ::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return false;
  const auto until = std::chrono::steady_clock::now() + kLockLook;
  bool locked = false;
  for (;;) {
    if (::flock(fd, LOCK_SH | LOCK_NB) == 0) break;
    const bool held = errno == EWOULDBLOCK || errno == EINTR;
    if (!held || std::chrono::steady_clock::now() >= until) {
      locked = held;
      break;
    }
    std::this_thread::sleep_for(kLockLookRetry);
  }
  ::close(fd);
  return locked;
}

// The document at `file` as stat() sees it; none when there is no file there.
std::optional<DocumentStamp> document_state(const std::string& file) {
  struct stat st {};
  if (::stat(file.c_str(), &st) != 0) return std::nullopt;
  return stamp_of(st);
}

// What `work` returns (a text), worked out in a child with the reading limits;
// here when no child can be made. `what` names the work for its failure.
std::string in_child(const std::function<std::string()>& work, const std::string& what,
                     const std::string& failed) {
  PdfChild child;
  if (!child.start([&work](int fd) { return say(fd, work()) ? 0 : 1; }, PdfPrinter::kReadTime))
    return work();
  child.wait_for(PdfPrinter::kReadTime + std::chrono::seconds(1));
  child.stop();
  if (!child.succeeded()) return failed.empty() ? child.failure(what) : failed;
  std::string text = child.said();
  if (text.ends_with('\n')) text.pop_back();
  return text;
}

}  // namespace

PdfPrinter::PdfPrinter(std::string path, Paper paper)
    : path_(std::move(path)), paper_(std::move(paper)) {}

PdfPrinter::~PdfPrinter() {
  if (child_.running()) {
    child_.stop();
    return;
  }
  if (job().left_unfinished()) end_job();
}

std::uint8_t PdfPrinter::status() {
  failure_.clear();
  reason_ = readiness();
  return reason_->empty() ? kPcReady : kPcNoPrinter;
}

std::string PdfPrinter::not_ready_reason() {
  if (!failure_.empty()) return failure_;
  if (!reason_) reason_ = readiness();
  return *reason_;
}

std::string PdfPrinter::module_problem() {
  if (module_loads_) return {};
  const std::string problem = in_child(
      [] {
        const DrawModule& module = draw_module();
        return module.print_job == nullptr ? draw_module_problem(module) : std::string();
      },
      "loading the drawing module", {});
  module_loads_ = problem.empty();
  return problem;
}

std::string PdfPrinter::readiness() {
  if (std::string problem = paper_problem(paper_); !problem.empty()) return problem;
  const DocumentFile where = document_file(path_);
  if (!where.problem.empty()) return where.problem;
  const std::string dir = directory_of(where.file);
  if (!is_directory(dir)) return "the directory " + dir + " does not exist";
  if (::access(dir.c_str(), W_OK | X_OK) != 0)
    return "the directory " + dir + " may not be written";
  // A directory at the path could never be replaced by the document.
  if (path_.ends_with('/') || is_directory(path_)) return path_ + " is a directory";
  if (directory_locked(dir)) return lock_held_problem(dir);
  const auto seen = document_state(where.file);
  // A document far larger than this printer writes is never read.
  if (seen && seen->size > kLargestDocumentBytes) return too_large_problem(path_);
  // No document yet, or still the one this printer wrote last: there is nothing to
  // read, only the drawing module to be tried once.
  if (!seen || (written_ && *seen == written_->document)) return module_problem();
  // The same document read again gives the same answer: the readiness box's
  // checks one after another read it once, and a planted one holds the screen once.
  if (last_read_ && last_read_->found.document == *seen) return last_read_->verdict;
  // What the reading finds of a document it can add to comes back in memory, so
  // that the job's child need not read it again.
  const MemoryFile tail;
  std::string problem = in_child(
      [this, &tail] {
        return module_text([this, &tail](char* text, std::size_t size) {
          return read_in_this_child(path_.c_str(), text, size, tail.fd());
        });
      },
      "reading " + path_, {});
  last_read_ = Reading{{*seen, problem.empty() ? tail.contents() : std::string()}, problem};
  // The job draws in a process of its own, with the drawing module.
  if (problem.empty()) problem = module_problem();
  return problem;
}

std::string PdfPrinter::note() {
  const std::string font = in_child(
      [] {
        const DrawModule& module = draw_module();
        if (module.font_in_use == nullptr) return std::string();
        return module_text(module.font_in_use);
      },
      "looking for the font", " ");
  if (font.empty() || font == " ") return {};
  return std::string("DejaVu Sans Mono (") + kFontFile + ") cannot be opened; the document uses " +
         font;
}

bool PdfPrinter::end_job() {
  for (;;) {
    const JobEnd state = end_job_within(kEndJobSlice);
    if (state != JobEnd::kWorking) return state == JobEnd::kDone;
  }
}

JobEnd PdfPrinter::end_job_within(std::chrono::milliseconds wait) {
  if (!child_.running()) {
    if (!job().open()) return JobEnd::kDone;
    if (std::string problem = paper_problem(paper_); !problem.empty())
      return job_failed(EINVAL, std::move(problem));
    const DocumentFile where = document_file(path_);
    if (!where.problem.empty()) return job_failed(EACCES, where.problem);
    // A planted giant is refused at once, without a child to read it.
    if (const auto seen = document_state(where.file); seen && seen->size > kLargestDocumentBytes)
      return job_failed(E2BIG, too_large_problem(path_));
    job_tail_.emplace();
    const auto work = [this, tail = known_tail(where.file)](int note_fd) {
      return print_pages(path_, job().bytes(), paper_, tail, note_fd, job_tail_->fd());
    };
    if (!child_.start(work, kPrintTime)) {
      // Without a child the job is printed here; its memory is freed all the same.
      if (const int error = print_pages(path_, job().bytes(), paper_, known_tail(where.file), -1,
                                        job_tail_->fd());
          error != 0)
        return job_failed(error, print_problem(path_, error));
      return job_done();
    }
  }
  if (!child_.wait_for(wait)) {
    // What holds it up (another process's lock), should the user be told now.
    const std::string line = child_.last_line();
    failure_ = line.empty() ? "the report was still being added to " + path_ : line;
    return JobEnd::kWorking;
  }
  return job_ended();
}

std::string PdfPrinter::known_tail(const std::string& file) const {
  const auto seen = document_state(file);
  if (!seen) return {};
  if (written_ && written_->document == *seen) return written_->tail;
  if (last_read_ && last_read_->verdict.empty() && last_read_->found.document == *seen)
    return last_read_->found.tail;
  return {};
}

JobEnd PdfPrinter::job_done() {
  last_error_ = 0;
  failure_.clear();
  job().handed_over();
  if (const auto seen = document_state(document_file(path_).file))
    written_ = Known{*seen, job_tail_ ? job_tail_->contents() : std::string()};
  else
    written_.reset();
  job_tail_.reset();
  return JobEnd::kDone;
}

JobEnd PdfPrinter::job_ended() {
  if (!child_.succeeded()) {
    const int code = child_.exit_code();
    return job_failed(code != 0 ? code : EIO, child_.failure("adding the report to " + path_));
  }
  module_loads_ = true;
  return job_done();
}

JobEnd PdfPrinter::job_failed(int error, std::string reason) {
  last_error_ = error;
  failure_ = std::move(reason);
  job().failed();
  written_.reset();
  job_tail_.reset();
  return JobEnd::kFailed;
}

}  // namespace ira::platform::printers::pdf
