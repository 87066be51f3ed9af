#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "platform/platform.h"
#include "platform/printers/pdf/paper.h"

namespace ira::platform::pdf {

// A line printer whose pages are a PDF document at a path. The bytes of a job are
// kept; when the job ends, the whole document (every job of the run, each from a
// new page) is written beside the path and renamed over it, so the path always
// holds a whole document.
class PdfPrinter final : public Printer {
 public:
  // A printer writing to `path` on sheets of `paper`.
  PdfPrinter(std::string path, Paper paper);
  // Writes a job that was begun and never ended, so that it is not lost.
  ~PdfPrinter() override;
  PdfPrinter(const PdfPrinter&) = delete;
  PdfPrinter& operator=(const PdfPrinter&) = delete;

  // 0x90 when the path's directory exists and may be written and the path is not
  // a directory itself; 0x08 otherwise.
  std::uint8_t status() override;
  // Why status() is not ready: the directory missing or not writable, or the path
  // a directory.
  std::string not_ready_reason() override;
  // Starts collecting a job; a job already open goes on.
  void begin_job() override;
  // Adds the bytes to the job; always accepts all of them.
  PrinterWrite write(std::span<const std::uint8_t> bytes) override;
  // Writes the document. False when that failed (a full disk, no permission): the
  // job is kept and the next call writes the whole document again.
  bool end_job() override;

  const std::string& path() const { return path_; }
  const Paper& paper() const { return paper_; }
  // The errno of the last failed write of the document; 0 when none failed.
  int last_error() const { return last_error_; }

 private:
  std::string path_;
  Paper paper_;
  std::vector<std::vector<std::uint8_t>> jobs_;  // the jobs written, in order
  std::vector<std::uint8_t> job_;
  bool open_ = false;
  bool ending_ = false;  // end_job() failed for it: the user decides, not the destructor
  int last_error_ = 0;
};

}  // namespace ira::platform::pdf
