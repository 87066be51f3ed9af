// Printing through the spooler with libcups.
#include "platform/printers/spooler/cups_printer.h"

#include <cups/cups.h>
#include <sys/socket.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <cstdlib>
#include <memory>
#include <optional>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/pc_status.h"
#include "platform/printers/sigpipe_guard.h"
#include "platform/printers/spooler/bounded_child.h"

namespace ira::platform::printers {

namespace {

using std::chrono::milliseconds;

// A status query or a look-up of the default destination, its connection and
// every request included, is over after this, however the spooler answers: a
// check of the printer makes two of them at most.
constexpr milliseconds kQueryBudget{600};
// Each request of a job (connecting, creating it, its document's upload and the
// spooler's answer to it) is over after this, the time a printer may take no
// bytes before it counts as failing; the job as a whole after kJobBudget.
constexpr milliseconds kRequestBudget{5000};
constexpr milliseconds kJobBudget{4 * kRequestBudget};
// Cancelling a job the spooler did not take whole.
constexpr milliseconds kCancelBudget{1000};

constexpr const char* kJobName = "ira60";

// "5 s".
std::string seconds_text(milliseconds duration) {
  return std::to_string(duration.count() / 1000) + " s";
}

struct HttpClose {
  void operator()(http_t* http) const { httpClose(http); }
};
using Http = std::unique_ptr<http_t, HttpClose>;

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

// A connection to the spooler, made in a child of run_bounded(), which ends it
// at its deadline. The library waits twice as long, so that a spooler that
// takes or says nothing is always the parent's time-out, named as such.
Http connect_to_spooler(milliseconds budget) {
  prepare_library();
  Http http(httpConnect2(cupsServer(), ippPort(), nullptr, AF_UNSPEC, cupsEncryption(), 1,
                         static_cast<int>(2 * budget.count()), nullptr));
  if (http)
    httpSetTimeout(http.get(), 2.0 * static_cast<double>(budget.count()) / 1000.0, nullptr,
                   nullptr);
  return http;
}

// The step that a failed upload request ended: an HTTP refusal, or a lost connection.
std::string upload_failure(http_status_t status) {
  if (status >= HTTP_STATUS_BAD_REQUEST)
    return "failed did not take the job: " + std::string(httpStatus(status));
  return "failed broke off the upload of the job";
}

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

// What an answer says when it refuses: its status message, else its status.
std::string refusal_of(ipp_t* response) {
  if (ipp_attribute_t* message = ippFindAttribute(response, "status-message", IPP_TAG_TEXT);
      message != nullptr && ippGetString(message, 0, nullptr) != nullptr)
    return ippGetString(message, 0, nullptr);
  return ippErrorString(ippGetStatusCode(response));
}

// The state of the queue `queue` (the default destination when empty), as
// status() reports it: the status byte and, when not ready, why. Runs in a child.
void query_state(const std::string& queue, const std::string& spooler, const Report& report) {
  const auto say = [&](std::uint8_t status, const std::string& reason) {
    report(std::to_string(status));
    report(reason);
  };
  const auto no_answer = [&] { say(kPcNoAnswer, spooler + " does not answer"); };
  const Http http = connect_to_spooler(kQueryBudget);
  if (!http) return no_answer();
  std::string name = queue;
  std::string named_by;
  if (name.empty()) {
    DefaultDestination found = default_destination(http.get());
    if (!found.answered) return no_answer();
    if (found.name.empty())
      return say(kPcNoPrinter, spooler + " answers but has no default destination");
    name = std::move(found.name);
    named_by = std::move(found.named_by);
  }
  const std::string quoted = "the queue \"" + name + "\"";
  Ipp request = queue_request(IPP_OP_GET_PRINTER_ATTRIBUTES, name);
  static constexpr std::array<const char*, 2> kWanted = {"printer-state",
                                                         "printer-is-accepting-jobs"};
  ippAddStrings(request.get(), IPP_TAG_OPERATION, IPP_TAG_KEYWORD, "requested-attributes",
                static_cast<int>(kWanted.size()), nullptr, kWanted.data());
  const Ipp response(cupsDoRequest(http.get(), request.release(), "/"));
  if (!response) return no_answer();
  const ipp_status_t answer = ippGetStatusCode(response.get());
  if (answer == IPP_STATUS_ERROR_NOT_FOUND)
    return say(kPcNoPrinter, named_by.empty() ? spooler + " has no queue \"" + name + "\""
                                              : "the destination \"" + name + "\" that " +
                                                    named_by + " names does not exist");
  if (answer > IPP_STATUS_OK_CONFLICTING)
    return say(kPcNoPrinter, spooler + " refuses to tell the state of " + quoted + ": " +
                                 refusal_of(response.get()));
  ipp_attribute_t* state = ippFindAttribute(response.get(), "printer-state", IPP_TAG_ENUM);
  ipp_attribute_t* accepting =
      ippFindAttribute(response.get(), "printer-is-accepting-jobs", IPP_TAG_BOOLEAN);
  if (state == nullptr || accepting == nullptr)
    return say(kPcNoPrinter, spooler + " does not tell the state of " + quoted);
  // A queue printing another job takes this one after it: busy is ready.
  const int state_value = ippGetInteger(state, 0);
  if (state_value != IPP_PSTATE_IDLE && state_value != IPP_PSTATE_PROCESSING)
    return say(kPcOffLine, quoted + " is disabled (stopped)");
  if (!ippGetBoolean(accepting, 0)) return say(kPcRefusing, quoted + " is rejecting jobs");
  say(kPcReady, "");
}

// Hands the job to the queue (the default destination when empty). Runs in a
// child, and reports each step done, so that every request has its deadline:
// "connected", "job ID" once the job exists, then "done" once the spooler has
// answered the upload with success, or "failed REASON".
void submit_job(const std::string& queue, CupsFormat format, const std::vector<std::uint8_t>& bytes,
                const Report& report) {
  const Http http = connect_to_spooler(kRequestBudget);
  if (!http) return report("failed does not answer");
  std::string name = queue;
  if (name.empty()) {
    name = default_destination(http.get()).name;
    if (name.empty()) return report("failed has no default destination");
  }
  report("connected");
  Ipp create = queue_request(IPP_OP_CREATE_JOB, name);
  ippAddString(create.get(), IPP_TAG_OPERATION, IPP_TAG_NAME, "job-name", nullptr, kJobName);
  const Ipp created(cupsDoRequest(http.get(), create.release(), "/"));
  if (!created) return report("failed did not answer the creation of the job");
  if (ippGetStatusCode(created.get()) > IPP_STATUS_OK_CONFLICTING)
    return report("failed did not take the job: " + refusal_of(created.get()));
  ipp_attribute_t* id = ippFindAttribute(created.get(), "job-id", IPP_TAG_INTEGER);
  if (id == nullptr) return report("failed did not number the job");
  report("job " + std::to_string(ippGetInteger(id, 0)));
  const char* mime = format == CupsFormat::kRaw ? CUPS_FORMAT_RAW : CUPS_FORMAT_TEXT;
  if (const http_status_t started =
          cupsStartDocument(http.get(), name.c_str(), ippGetInteger(id, 0), kJobName, mime, 1);
      started != HTTP_STATUS_CONTINUE)
    return report(upload_failure(started));
  if (const http_status_t sent = cupsWriteRequestData(
          http.get(), reinterpret_cast<const char*>(bytes.data()), bytes.size());
      sent != HTTP_STATUS_CONTINUE)
    return report(upload_failure(sent));
  // The upload's own answer decides; the library's last status may still be the
  // one of the job's creation.
  const std::string resource = "/printers/" + name;
  const Ipp answer(cupsGetResponse(http.get(), resource.c_str()));
  if (!answer) {
    // An answer that is no IPP at all is the HTTP refusal of the upload.
    if (const http_status_t refused = httpGetStatus(http.get()); refused >= HTTP_STATUS_BAD_REQUEST)
      return report(upload_failure(refused));
    return report("failed broke off the answer to the upload of the job");
  }
  if (ippGetStatusCode(answer.get()) > IPP_STATUS_OK_CONFLICTING)
    return report("failed did not take the job: " + refusal_of(answer.get()));
  report("done");
}

// Cancels the job; true when the spooler answered (the job is gone, or was
// printed already), false when it could not be asked.
bool cancel_job(int job_id) {
  const BoundedRun run = run_bounded(kCancelBudget, kCancelBudget, [&](const Report& report) {
    const Http http = connect_to_spooler(kCancelBudget);
    if (!http) return;
    Ipp request(ippNewRequest(IPP_OP_CANCEL_JOB));
    const std::string uri = "ipp://localhost/jobs/" + std::to_string(job_id);
    ippAddString(request.get(), IPP_TAG_OPERATION, IPP_TAG_URI, "job-uri", nullptr, uri.c_str());
    ippAddString(request.get(), IPP_TAG_OPERATION, IPP_TAG_NAME, "requesting-user-name", nullptr,
                 cupsUser());
    const Ipp answer(cupsDoRequest(http.get(), request.release(), "/jobs/"));
    if (answer) report("answered");
  });
  return run.finished && !run.messages.empty();
}

}  // namespace

DefaultDestination cups_default_destination() {
  const SigpipeGuard guard;
  const BoundedRun run = run_bounded(kQueryBudget, kQueryBudget, [](const Report& report) {
    const Http http = connect_to_spooler(kQueryBudget);
    if (!http) return;
    const DefaultDestination found = default_destination(http.get());
    if (!found.answered) return;
    report(found.name);
    report(found.named_by);
  });
  if (!run.finished || run.messages.size() != 2) return {};
  return {true, run.messages[0], run.messages[1]};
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
  if (job().left_unfinished()) submit();
  cancel_unconfirmed();
}

std::uint8_t CupsPrinter::status() {
  const SigpipeGuard guard;
  const std::string spooler = spooler_text();
  const BoundedRun run = run_bounded(kQueryBudget, kQueryBudget, [&](const Report& report) {
    query_state(queue_, spooler, report);
  });
  if (!run.finished || run.messages.size() != 2) {
    reason_ = spooler + " does not answer";
    return kPcNoAnswer;
  }
  reason_ = run.messages[1];
  return static_cast<std::uint8_t>(std::stoi(run.messages[0]));
}

bool CupsPrinter::end_job() {
  if (!job().open()) return true;
  if (!job().bytes().empty() && !submit()) {
    job().failed();
    return false;
  }
  job().handed_over();
  return true;
}

std::string CupsPrinter::spooler_text() const {
  return "the spooler (" + cups_server_text() + ")";
}

void CupsPrinter::cancel_unconfirmed() {
  std::erase_if(unconfirmed_, [](int job_id) { return cancel_job(job_id); });
}

bool CupsPrinter::submit() {
  const SigpipeGuard guard;
  // A job of an earlier try that the spooler may still hold goes first, so that
  // this try is the only one printed.
  cancel_unconfirmed();
  const BoundedRun run = run_bounded(kRequestBudget, kJobBudget, [this](const Report& report) {
    submit_job(queue_, format_, job().bytes(), report);
  });
  std::optional<int> job_id;
  std::string step = "does not answer";
  for (const std::string& message : run.messages) {
    if (message == "done" && run.finished) return true;
    if (message.starts_with("job ")) {
      job_id = std::stoi(message.substr(4));
      step = "did not answer the upload of the job within " + seconds_text(kRequestBudget);
    } else if (message == "connected") {
      step = "did not answer the creation of the job within " + seconds_text(kRequestBudget);
    } else if (message.starts_with("failed ")) {
      step = message.substr(7);
    }
  }
  reason_ = spooler_text() + " " + step;
  // A job the spooler holds but did not take whole must not print later.
  if (job_id && !cancel_job(*job_id)) {
    unconfirmed_.push_back(*job_id);
    reason_ += "; the job it holds could not be cancelled yet";
  }
  return false;
}

}  // namespace ira::platform::printers
