#include <cups/cups.h>

#include <cerrno>
#include <memory>

#include "host/platform/os_error.hpp"
#include "host/platform/spooler.hpp"

namespace velmora::host::platform {
namespace {

struct HttpCloser {
  void operator()(http_t* http) const { httpClose(http); }
};
using Http = std::unique_ptr<http_t, HttpCloser>;

struct IppDeleter {
  void operator()(ipp_t* ipp) const { ippDelete(ipp); }
};
using Ipp = std::unique_ptr<ipp_t, IppDeleter>;

// A connection of our own to the scheduler named by the environment (CUPS_SERVER, client.conf),
// so that nothing is shared between threads or left in a half-sent state for the next call.
Http connect_scheduler(std::string& error) {
  // Created unconnected and then connected, so that the connection's own error code survives
  // (a failed connect inside httpConnect2 loses it while cleaning up).
  Http http(
      httpConnect2(cupsServer(), ippPort(), nullptr, AF_UNSPEC, cupsEncryption(), 1, 0, nullptr));
  if (!http) {
    error = std::string("Unable to look up the print scheduler ") + cupsServer() + ".";
    return http;
  }
  if (httpReconnect2(http.get(), 30000, nullptr) != 0) {
    const int code = httpError(http.get());
    error =
        code != 0 ? system_error_text(code) : std::string("Unable to reach the print scheduler.");
    http.reset();
  }
  return http;
}

bool failed(ipp_status_t status) {
  return status > IPP_STATUS_OK_CONFLICTING;
}

std::string printer_uri(const std::string& name) {
  char uri[HTTP_MAX_URI];
  httpAssembleURIf(HTTP_URI_CODING_ALL, uri, sizeof uri, "ipp", nullptr, "localhost", ippPort(),
                   "/printers/%s", name.c_str());
  return uri;
}

// Stands in for opening the printer: the queue must exist before a job is made for it.
std::optional<std::string> check_printer(http_t* http, const std::string& name) {
  ipp_t* request = ippNewRequest(IPP_OP_GET_PRINTER_ATTRIBUTES);
  ippAddString(request, IPP_TAG_OPERATION, IPP_TAG_URI, "printer-uri", nullptr,
               printer_uri(name).c_str());
  ippAddString(request, IPP_TAG_OPERATION, IPP_TAG_KEYWORD, "requested-attributes", nullptr,
               "printer-name");
  Ipp response(cupsDoRequest(http, request, "/"));
  if (!response || failed(cupsLastError())) return std::string(cupsLastErrorString());
  return std::nullopt;
}

// A job that could not be completed is cancelled on a fresh connection: the one that failed may
// be in the middle of a request.
void cancel_job(const std::string& name, int job_id) {
  std::string ignored;
  if (Http http = connect_scheduler(ignored)) cupsCancelJob2(http.get(), name.c_str(), job_id, 0);
}

class CupsSpooler final : public Spooler {
 public:
  std::optional<std::vector<SpoolerEntry>> list_printers(std::string& error) override {
    Http http = connect_scheduler(error);
    if (!http) return std::nullopt;
    // The scheduler's own queues only (local and connected ones), never printers found on the
    // network on the fly.
    ipp_t* request = ippNewRequest(IPP_OP_CUPS_GET_PRINTERS);
    static const char* const kAttributes[] = {"printer-name", "printer-type"};
    ippAddStrings(request, IPP_TAG_OPERATION, IPP_TAG_KEYWORD, "requested-attributes", 2, nullptr,
                  kAttributes);
    Ipp response(cupsDoRequest(http.get(), request, "/"));
    const ipp_status_t status = cupsLastError();
    if (status == IPP_STATUS_ERROR_NOT_FOUND) return std::vector<SpoolerEntry>{};
    if (!response || failed(status)) {
      error = cupsLastErrorString();
      return std::nullopt;
    }
    std::vector<SpoolerEntry> entries;
    std::optional<SpoolerEntry> current;
    const auto flush = [&] {
      if (current) entries.push_back(std::move(*current));
      current.reset();
    };
    for (ipp_attribute_t* attr = ippFirstAttribute(response.get()); attr;
         attr = ippNextAttribute(response.get())) {
      const char* name = ippGetName(attr);
      if (!name) {  // a group separator: one printer ends here
        flush();
        continue;
      }
      if (ippGetGroupTag(attr) != IPP_TAG_PRINTER) continue;
      if (!current) current.emplace();
      const std::string key(name);
      if (key == "printer-name" && ippGetValueTag(attr) == IPP_TAG_NAME) {
        const char* text = ippGetString(attr, 0, nullptr);
        current->name = text ? text : "";
      } else if (key == "printer-type") {
        current->is_default = (ippGetInteger(attr, 0) & CUPS_PRINTER_DEFAULT) != 0;
      }
    }
    flush();
    return entries;
  }

  SpoolOutcome send_raw_job(const std::string& printer_name, std::string_view bytes,
                            const std::string& document_name) override {
    SpoolOutcome outcome;
    const auto fail = [&](SpoolStep step, std::string text) {
      outcome.failure = SpoolFailure{step, std::move(text)};
      return outcome;
    };
    std::string error;
    Http http = connect_scheduler(error);
    if (!http) return fail(SpoolStep::OpenPrinter, error);
    if (auto missing = check_printer(http.get(), printer_name)) {
      return fail(SpoolStep::OpenPrinter, *missing);
    }

    const int job_id =
        cupsCreateJob(http.get(), printer_name.c_str(), document_name.c_str(), 0, nullptr);
    if (job_id <= 0) return fail(SpoolStep::StartDocument, cupsLastErrorString());

    if (cupsStartDocument(http.get(), printer_name.c_str(), job_id, document_name.c_str(),
                          CUPS_FORMAT_RAW, 1) != HTTP_STATUS_CONTINUE) {
      std::string text = cupsLastErrorString();
      http.reset();
      cancel_job(printer_name, job_id);
      return fail(SpoolStep::StartPage, text);
    }
    if (cupsWriteRequestData(http.get(), bytes.data(), bytes.size()) != HTTP_STATUS_CONTINUE) {
      std::string text = cupsLastErrorString();
      http.reset();
      cancel_job(printer_name, job_id);
      return fail(SpoolStep::Write, text);
    }
    if (failed(cupsFinishDocument(http.get(), printer_name.c_str()))) {
      std::string text = cupsLastErrorString();
      http.reset();
      cancel_job(printer_name, job_id);
      return fail(SpoolStep::Write, text);
    }
    outcome.written = bytes.size();
    return outcome;
  }
};

}  // namespace

Spooler& system_spooler() {
  static CupsSpooler spooler;
  return spooler;
}

}  // namespace velmora::host::platform
