#pragma once

#include <cups/cups.h>

#include <string>

// What the spooler recorded of a job, asked of the spooler in CUPS_SERVER.
namespace ira::testing {

// The document format the job was submitted with.
inline std::string document_format(int job_id) {
  http_t* http = httpConnect2(cupsServer(), ippPort(), nullptr, AF_UNSPEC, HTTP_ENCRYPTION_NEVER, 1,
                              5000, nullptr);
  if (http == nullptr) return "(no connection)";
  ipp_t* request = ippNewRequest(IPP_OP_GET_JOB_ATTRIBUTES);
  const std::string uri = "ipp://localhost/jobs/" + std::to_string(job_id);
  ippAddString(request, IPP_TAG_OPERATION, IPP_TAG_URI, "job-uri", nullptr, uri.c_str());
  ippAddString(request, IPP_TAG_OPERATION, IPP_TAG_NAME, "requesting-user-name", nullptr,
               cupsUser());
  ipp_t* response = cupsDoRequest(http, request, "/");
  ipp_attribute_t* format =
      ippFindAttribute(response, "document-format-supplied", IPP_TAG_MIMETYPE);
  std::string text = format != nullptr ? ippGetString(format, 0, nullptr) : "(none)";
  ippDelete(response);
  httpClose(http);
  return text;
}

}  // namespace ira::testing
