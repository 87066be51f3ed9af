#pragma once

#include <cstdint>
#include <span>
#include <vector>

#include "platform/platform.h"

namespace ira::platform::printers {

// The bytes of one job, for the printers that hand a whole job over when it ends
// (the spooler, the PDF document): collected from begin() on, kept while handing
// them over fails, so that each retry hands over the job from its first byte, and
// dropped once it succeeds.
class JobBuffer {
 public:
  // Starts collecting a job; a job already open goes on.
  void begin() {
    if (open_) return;
    bytes_.clear();
    open_ = true;
    failed_ = false;
  }
  // Adds the bytes to the job; bytes outside a job start one, so that none is lost.
  void add(std::span<const std::uint8_t> bytes) {
    if (!open_) begin();
    bytes_.insert(bytes_.end(), bytes.begin(), bytes.end());
  }
  // Whether a job was begun and not yet handed over.
  bool open() const { return open_; }
  // The job's bytes so far.
  const std::vector<std::uint8_t>& bytes() const { return bytes_; }
  // Handing the job over failed: it is kept for the next try, and the user, not
  // the printer's destructor, decides whether it is tried again.
  void failed() { failed_ = true; }
  // The job was handed over: its bytes are dropped.
  void handed_over() {
    bytes_.clear();
    open_ = false;
    failed_ = false;
  }
  // Whether a printer going away should still hand the job over, so that it is
  // not lost: begun, holding bytes, and no hand-over of it has failed.
  bool left_unfinished() const { return open_ && !failed_ && !bytes_.empty(); }

 private:
  std::vector<std::uint8_t> bytes_;
  bool open_ = false;
  bool failed_ = false;
};

// The base of the printers that hand a whole job over when it ends: begin_job()
// and write() collect the job in its buffer, and each printer hands it over in
// its end_job().
class WholeJobPrinter : public Printer {
 public:
  // Starts collecting a job; a job already open goes on.
  void begin_job() override { job_.begin(); }
  // Adds the bytes to the job; always accepts all of them.
  PrinterWrite write(std::span<const std::uint8_t> bytes) override {
    job_.add(bytes);
    return {bytes.size(), PrinterWrite::Status::kOk};
  }

 protected:
  JobBuffer& job() { return job_; }
  const JobBuffer& job() const { return job_; }

 private:
  JobBuffer job_;
};

}  // namespace ira::platform::printers
