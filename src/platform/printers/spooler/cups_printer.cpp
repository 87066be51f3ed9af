// Printing through the spooler with libcups.
#include "platform/printers/spooler/cups_printer.h"

#include <cups/cups.h>
#include <sys/socket.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <cstdlib>
#include <memory>
#include <string_view>
#include <utility>

#include "platform/pc_status.h"
#include "platform/printers/file/sigpipe_guard.h"

namespace ira::platform::printers {

namespace {

using SteadyClock = std::chrono::steady_clock;

// A status query, its connection included, is over after this.
constexpr std::chrono::milliseconds kQueryBudget{1000};
// How often a query that waits looks at its deadline.
constexpr double kQuerySliceSeconds = 0.1;
// Submitting a job may wait longer for each step, as the spooler may be busy
// with other jobs; the program is held meanwhile, with keystrokes kept by the
// terminal.
constexpr std::chrono::milliseconds kSubmitConnect{2000};
constexpr double kSubmitWaitSeconds = 5.0;

constexpr const char* kJobName = "ira60";

struct HttpClose {
  void operator()(http_t* http) const { httpClose(http); }
};

struct IppDelete {
  void operator()(ipp_t* ipp) const { ippDelete(ipp); }
};
using Ipp = std::unique_ptr<ipp_t, IppDelete>;

const char* no_password(const char*, http_t*, const char*, const char*, void*) {
  return nullptr;
}

// libcups would otherwise ask for a password on the terminal, over the screen.
// Set for every connection, so that a callback put in place by anything else in
// the process never asks either.
void prepare_library() {
  cupsSetPasswordCB2(no_password, nullptr);
}

// A connection to the spooler whose waits are bounded: each by a time of its own,
// or all of them together by a deadline (a request may wait more than once).
class Connection {
 public:
  // Every wait, connecting included, ends within `budget` from now.
  static Connection for_query(std::chrono::milliseconds budget) {
    return Connection(budget, kQuerySliceSeconds, SteadyClock::now() + budget);
  }
  // Connecting ends within `connect`, each later wait within `wait_seconds`.
  static Connection for_submission(std::chrono::milliseconds connect, double wait_seconds) {
    return Connection(connect, wait_seconds, std::nullopt);
  }
  Connection(Connection&&) = delete;  // the connection's callback holds its address

  http_t* get() const { return http_.get(); }
  explicit operator bool() const { return http_ != nullptr; }

 private:
  Connection(std::chrono::milliseconds connect, double wait_seconds,
             std::optional<SteadyClock::time_point> deadline)
      : deadline_(deadline) {
    prepare_library();
    http_.reset(httpConnect2(cupsServer(), ippPort(), nullptr, AF_UNSPEC, cupsEncryption(), 1,
                             static_cast<int>(connect.count()), nullptr));
    if (!http_) return;
    // Without a callback, a wait that times out fails the request; with one, the
    // callback decides whether to wait another slice.
    httpSetTimeout(http_.get(), wait_seconds, deadline_ ? keep_waiting : nullptr, this);
  }

  static int keep_waiting(http_t*, void* self) {
    return SteadyClock::now() < *static_cast<Connection*>(self)->deadline_ ? 1 : 0;
  }

  std::optional<SteadyClock::time_point> deadline_;
  std::unique_ptr<http_t, HttpClose> http_;
};

// The default destination over an open connection. A server that answers no
// request at all has not answered, whatever the library then says of the
// destination.
DefaultDestination default_destination(http_t* http) {
  DefaultDestination found;
  const Ipp probe(cupsDoRequest(http, ippNewRequest(IPP_OP_CUPS_GET_DEFAULT), "/"));
  if (!probe) return found;
  found.answered = true;
  const char* lpdest = std::getenv("LPDEST");
  const char* printer = std::getenv("PRINTER");
  if (lpdest != nullptr && *lpdest != '\0') {
    found.name = lpdest;
    found.named_by = "LPDEST";
  } else if (printer != nullptr && *printer != '\0' && std::string_view(printer) != "lp") {
    found.name = printer;
    found.named_by = "PRINTER";
  }
  if (!found.name.empty()) {
    // An instance ("queue/instance") prints to its queue.
    found.name.resize(std::min(found.name.find('/'), found.name.size()));
    return found;
  }
  if (cups_dest_t* dest = cupsGetNamedDest(http, nullptr, nullptr); dest != nullptr) {
    found.name = dest->name;
    cupsFreeDests(1, dest);
  }
  return found;
}

std::string printer_uri(const std::string& name) {
  std::array<char, HTTP_MAX_URI> uri{};
  httpAssembleURIf(HTTP_URI_CODING_ALL, uri.data(), static_cast<int>(uri.size()), "ipp", nullptr,
                   "localhost", ippPort(), "/printers/%s", name.c_str());
  return uri.data();
}

// A request about the queue, with the attributes every request carries.
Ipp queue_request(ipp_op_t op, const std::string& name) {
  Ipp request(ippNewRequest(op));
  ippAddString(request.get(), IPP_TAG_OPERATION, IPP_TAG_URI, "printer-uri", nullptr,
               printer_uri(name).c_str());
  ippAddString(request.get(), IPP_TAG_OPERATION, IPP_TAG_NAME, "requesting-user-name", nullptr,
               cupsUser());
  return request;
}

// Sends the request (consumed) and returns the answer when it reports success.
Ipp perform(http_t* http, Ipp request) {
  Ipp response(cupsDoRequest(http, request.release(), "/"));
  if (response && ippGetStatusCode(response.get()) > IPP_STATUS_OK_CONFLICTING) response.reset();
  return response;
}

// Removes a job whose document did not arrive whole, so that a retry prints it once.
void cancel_job(const std::string& name, int job_id) {
  const Connection http = Connection::for_query(kQueryBudget);
  if (http) cupsCancelJob2(http.get(), name.c_str(), job_id, 0);
}

}  // namespace

DefaultDestination cups_default_destination() {
  const SigpipeGuard guard;
  const Connection http = Connection::for_query(kQueryBudget);
  if (!http) return {};
  return default_destination(http.get());
}

std::string cups_server_text() {
  prepare_library();
  if (const char* given = std::getenv("CUPS_SERVER"); given != nullptr && *given != '\0')
    return given;
  const std::string server = cupsServer();
  if (server.starts_with("/")) return server;
  return server + ":" + std::to_string(ippPort());
}

CupsPrinter::CupsPrinter(std::string queue, CupsFormat format)
    : queue_(std::move(queue)), format_(format) {}

CupsPrinter::~CupsPrinter() {
  if (job_.left_unfinished()) submit();
}

std::uint8_t CupsPrinter::status() {
  const SigpipeGuard guard;
  reason_.clear();
  const std::string spooler = "the spooler (" + cups_server_text() + ")";
  const auto no_answer = [&] {
    reason_ = spooler + " does not answer";
    return kPcNoAnswer;
  };
  const Connection http = Connection::for_query(kQueryBudget);
  if (!http) return no_answer();
  std::string name = queue_;
  std::string named_by;
  if (name.empty()) {
    DefaultDestination found = default_destination(http.get());
    if (!found.answered) return no_answer();
    if (found.name.empty()) {
      reason_ = spooler + " answers but has no default destination";
      return kPcNoPrinter;
    }
    name = std::move(found.name);
    named_by = std::move(found.named_by);
  }
  const std::string queue = "the queue \"" + name + "\"";
  Ipp request = queue_request(IPP_OP_GET_PRINTER_ATTRIBUTES, name);
  static constexpr std::array<const char*, 2> kWanted = {"printer-state",
                                                         "printer-is-accepting-jobs"};
  ippAddStrings(request.get(), IPP_TAG_OPERATION, IPP_TAG_KEYWORD, "requested-attributes",
                static_cast<int>(kWanted.size()), nullptr, kWanted.data());
  const Ipp response(cupsDoRequest(http.get(), request.release(), "/"));
  if (!response) return no_answer();
  const ipp_status_t answer = ippGetStatusCode(response.get());
  if (answer == IPP_STATUS_ERROR_NOT_FOUND) {
    reason_ = named_by.empty()
                  ? spooler + " has no queue \"" + name + "\""
                  : "the destination \"" + name + "\" that " + named_by + " names does not exist";
    return kPcNoPrinter;
  }
  if (answer > IPP_STATUS_OK_CONFLICTING) {
    reason_ = spooler + " refuses to tell the state of " + queue + ": " + cupsLastErrorString();
    return kPcNoPrinter;
  }
  ipp_attribute_t* state = ippFindAttribute(response.get(), "printer-state", IPP_TAG_ENUM);
  ipp_attribute_t* accepting =
      ippFindAttribute(response.get(), "printer-is-accepting-jobs", IPP_TAG_BOOLEAN);
  if (state == nullptr || accepting == nullptr) {
    reason_ = spooler + " does not tell the state of " + queue;
    return kPcNoPrinter;
  }
  const int state_value = ippGetInteger(state, 0);
  if (state_value != IPP_PSTATE_IDLE && state_value != IPP_PSTATE_PROCESSING) {
    reason_ = queue + " is disabled (stopped)";
    return kPcOffLine;
  }
  if (!ippGetBoolean(accepting, 0)) {
    reason_ = queue + " is rejecting jobs";
    return kPcRefusing;
  }
  return kPcReady;
}

void CupsPrinter::begin_job() {
  job_.begin();
}

PrinterWrite CupsPrinter::write(std::span<const std::uint8_t> bytes) {
  job_.add(bytes);
  return {bytes.size(), PrinterWrite::Status::kOk};
}

bool CupsPrinter::end_job() {
  if (!job_.open()) return true;
  if (!job_.bytes().empty() && !submit()) {
    reason_ =
        "the spooler (" + cups_server_text() + ") did not take the job: " + cupsLastErrorString();
    job_.failed();
    return false;
  }
  job_.handed_over();
  return true;
}

bool CupsPrinter::submit() {
  const SigpipeGuard guard;
  const Connection http = Connection::for_submission(kSubmitConnect, kSubmitWaitSeconds);
  if (!http) return false;
  std::string name = queue_;
  if (name.empty()) {
    name = default_destination(http.get()).name;
    if (name.empty()) return false;
  }
  Ipp create = queue_request(IPP_OP_CREATE_JOB, name);
  ippAddString(create.get(), IPP_TAG_OPERATION, IPP_TAG_NAME, "job-name", nullptr, kJobName);
  const Ipp created = perform(http.get(), std::move(create));
  if (!created) return false;
  ipp_attribute_t* id = ippFindAttribute(created.get(), "job-id", IPP_TAG_INTEGER);
  if (id == nullptr) return false;
  const int job_id = ippGetInteger(id, 0);
  const char* format = format_ == CupsFormat::kRaw ? CUPS_FORMAT_RAW : CUPS_FORMAT_TEXT;
  const bool sent =
      cupsStartDocument(http.get(), name.c_str(), job_id, kJobName, format, 1) ==
          HTTP_STATUS_CONTINUE &&
      cupsWriteRequestData(http.get(), reinterpret_cast<const char*>(job_.bytes().data()),
                           job_.bytes().size()) == HTTP_STATUS_CONTINUE &&
      cupsFinishDocument(http.get(), name.c_str()) <= IPP_STATUS_OK_CONFLICTING;
  if (!sent) cancel_job(name, job_id);
  return sent;
}

}  // namespace ira::platform::printers
