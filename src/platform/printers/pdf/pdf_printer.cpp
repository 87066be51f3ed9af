// The PDF printer: jobs collected as bytes, the document written when a job ends.
#include "platform/printers/pdf/pdf_printer.h"

#include <sys/stat.h>
#include <unistd.h>

#include <utility>

#include "platform/posix/pc_status.h"
#include "platform/printers/pdf/line_form.h"
#include "platform/printers/pdf/pdf_document.h"

namespace ira::platform::pdf {

namespace {

std::string directory_of(const std::string& path) {
  const std::size_t slash = path.rfind('/');
  if (slash == std::string::npos) return ".";
  return slash == 0 ? "/" : path.substr(0, slash);
}

bool is_directory(const std::string& path) {
  struct stat st {};
  return ::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

}  // namespace

PdfPrinter::PdfPrinter(std::string path, Paper paper)
    : path_(std::move(path)), paper_(std::move(paper)) {}

PdfPrinter::~PdfPrinter() {
  if (open_ && !ending_ && !job_.empty()) end_job();
}

std::uint8_t PdfPrinter::status() {
  return not_ready_reason().empty() ? posix::kPcReady : posix::kPcNoPrinter;
}

std::string PdfPrinter::not_ready_reason() {
  const std::string dir = directory_of(path_);
  if (!is_directory(dir)) return "the directory " + dir + " does not exist";
  if (::access(dir.c_str(), W_OK | X_OK) != 0)
    return "the directory " + dir + " may not be written";
  // A directory at the path could never be replaced by the document.
  if (path_.ends_with('/') || is_directory(path_)) return path_ + " is a directory";
  return {};
}

void PdfPrinter::begin_job() {
  if (open_) return;
  job_.clear();
  open_ = true;
  ending_ = false;
}

PrinterWrite PdfPrinter::write(std::span<const std::uint8_t> bytes) {
  // Bytes outside a job start one, so that none is lost.
  if (!open_) begin_job();
  job_.insert(job_.end(), bytes.begin(), bytes.end());
  return {bytes.size(), PrinterWrite::Status::kOk};
}

bool PdfPrinter::end_job() {
  if (!open_) return true;
  LineForm form(form_geometry(paper_));
  for (const auto& job : jobs_) {
    form.start_job();
    form.feed(job);
  }
  form.start_job();
  form.feed(job_);
  last_error_ = write_document(path_, form.pages(), paper_);
  if (last_error_ != 0) {
    ending_ = true;
    return false;
  }
  jobs_.push_back(std::move(job_));
  job_.clear();
  open_ = false;
  ending_ = false;
  return true;
}

}  // namespace ira::platform::pdf
