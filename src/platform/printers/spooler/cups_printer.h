#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "platform/platform.h"
#include "platform/printers/job_buffer.h"

namespace ira::platform::printers {

// How a job's document is handed to the spooler.
enum class CupsFormat {
  kText,  // plain text (text/plain), rendered by the spooler for the printer
  kRaw,   // the bytes unchanged, for line printers and raw queues
};

// The spooler's default destination for this user, as the spooler's own lp
// chooses it: LPDEST, PRINTER (unless "lp"), the user's lpoptions, then the
// server's default.
struct DefaultDestination {
  bool answered = false;  // the spooler answered in time (well within a second)
  std::string name;       // empty when there is none
  std::string named_by;   // "LPDEST" or "PRINTER" when the environment names it
};
DefaultDestination cups_default_destination();

// The spooler's server as the user gave it (CUPS_SERVER), else as the client
// configuration chose it, with the port where it is a host.
std::string cups_server_text();

// A print queue of the spooler (libcups; CUPS_SERVER and the client
// configuration choose the server). The bytes of a job are kept in memory and
// submitted as one job when it ends. Every exchange with the spooler runs in a
// child process with a deadline, so that no spooler, however it answers, holds
// the program longer; the spooler is never allowed to ask for a password on the
// terminal. A job counts as printed only when the spooler has answered its
// document's upload with success; any other end cancels it.
class CupsPrinter final : public WholeJobPrinter {
 public:
  // The queue `queue`, or the default destination when it is empty.
  CupsPrinter(std::string queue, CupsFormat format);
  // Submits a job that was begun and never ended, so that it is not lost.
  ~CupsPrinter() override;
  CupsPrinter(const CupsPrinter&) = delete;
  CupsPrinter& operator=(const CupsPrinter&) = delete;

  // 0x90 when the queue exists, accepts jobs and is idle or printing a job; else
  // a not-ready status (0x09 no answer in time, 0x08 no such queue, 0x80 stopped,
  // 0x18 refusing jobs). Over within 0.6 s, however the spooler answers.
  std::uint8_t status() override;
  // Why the last status() was not ready (the spooler not answering, no such
  // queue, the queue stopped or rejecting jobs) or the last job failed.
  std::string not_ready_reason() override { return reason_; }
  // Submits the job; false when the spooler refused it, could not be reached or
  // did not answer a request of it within 5 s: the job the spooler made is then
  // cancelled (when the spooler cannot be asked, before the next submission and
  // at the end). The job is kept, so the next call submits it again from its
  // first byte; once it succeeds there is nothing left to submit.
  bool end_job() override;

 private:
  bool submit();
  // "the spooler (SERVER)".
  std::string spooler_text() const;
  // Cancels the jobs of failed tries that the spooler could not be asked to cancel.
  void cancel_unconfirmed();

  std::string queue_;
  CupsFormat format_;
  std::string reason_;            // of the last status() or failed job
  std::vector<int> unconfirmed_;  // jobs of failed tries still to cancel
};

}  // namespace ira::platform::printers
