#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>

#include "platform/platform.h"
#include "platform/printers/job_buffer.h"
#include "platform/printers/pdf/document_path.h"
#include "platform/printers/pdf/memory_file.h"
#include "platform/printers/pdf/paper.h"
#include "platform/printers/pdf/pdf_child.h"

namespace ira::platform::printers::pdf {

// A line printer whose pages are a PDF document at a path, like an output tray:
// when a job ends, its pages (from a new page) are added at the end of the
// document there, whoever wrote it, and the path always holds a whole document.
// The drawing and appending run in a child process, so that the memory they take
// is returned when the job is done; the program waits for it a slice at a time.
class PdfPrinter final : public WholeJobPrinter {
 public:
  // A printer writing to `path` on sheets of `paper`.
  PdfPrinter(std::string path, Paper paper);
  // Writes a job that was begun and never ended, so that it is not lost; a job
  // still being added is stopped, so that nothing is added after the program's end.
  ~PdfPrinter() override;
  PdfPrinter(const PdfPrinter&) = delete;
  PdfPrinter& operator=(const PdfPrinter&) = delete;

  // 0x90 when the paper takes the form, the path's directory exists, may be
  // written and is not locked by another process, the drawing module loads, and
  // the path is nothing or a PDF document that can be appended to; 0x08 otherwise.
  std::uint8_t status() override;
  // Why the last status() was not ready (the paper, the directory, the lock, the
  // drawing module, what is at the path), or why the job since then failed.
  std::string not_ready_reason() override;
  // Which font the document is drawn in when DejaVu Sans Mono cannot be opened.
  std::string note() override;
  // Adds the job's pages to the document. False when that failed (a full disk, no
  // permission): the document is unchanged, the job kept, and the next call
  // adds it again.
  bool end_job() override;
  // As end_job(), waiting `wait` at most for the child that adds the pages.
  JobEnd end_job_within(std::chrono::milliseconds wait) override;

  const std::string& path() const { return path_; }
  const Paper& paper() const { return paper_; }
  // The errno of the last failed write of the document; 0 when none failed.
  int last_error() const { return last_error_; }

  // How long a child may read a document for the readiness check, and draw and
  // add a job, on the clock and on the processor.
  static constexpr std::chrono::seconds kReadTime{5};
  static constexpr std::chrono::seconds kPrintTime{60};

  // A document known to be one pages can be added to, as stat() saw it, and its
  // tail: what the next job needs of it, so that it is not read again (empty when
  // the child could not give it).
  struct Known {
    DocumentStamp document;
    std::string tail;
  };

 private:
  // Why the printer is not ready now; empty when it is.
  std::string readiness();
  // Why the drawing module cannot be used, tried in a child once it is needed.
  std::string module_problem();
  // The end of the job's child: kDone or kFailed, with the reason.
  JobEnd job_ended();
  JobEnd job_failed(int error, std::string reason);

  std::string path_;
  Paper paper_;
  int last_error_ = 0;
  // A document another process wrote, as it was when it was last read, and what
  // the reading found (empty: pages can be added to it).
  struct Reading {
    Known found;
    std::string verdict;
  };
  // The tail of the document at `file` when it is known: the one this printer left
  // last, or one a reading found good, unchanged since; empty otherwise.
  std::string known_tail(const std::string& file) const;
  JobEnd job_done();

  std::optional<Known> written_;        // the document as this printer left it last
  std::optional<MemoryFile> job_tail_;  // where the job's child puts the new tail
  std::optional<Reading> last_read_;
  std::optional<std::string> reason_;  // what the last status() found
  std::string failure_;                // why the job since then failed or waits
  bool module_loads_ = false;          // the drawing module was seen loading
  PdfChild child_;                     // the child adding the job, while it runs
};

}  // namespace ira::platform::printers::pdf
