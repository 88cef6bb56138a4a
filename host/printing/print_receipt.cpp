/*
 * Handles print_receipt: decodes its JSON payload, runs one ReceiptJob and turns the result back
 * into JSON. The job settles its request id, silent flag and requested printer when built; run
 * then takes the print lock, skips repeats, tries the Ethernet printer when configured and
 * otherwise the spooler, raw bytes first and text from the HTML when those fail. Every stage
 * writes into one PrintReceiptResult that reply copies out, so fields set by an earlier stage
 * still show in a failure.
 */
#include "host/printing/print_receipt.hpp"

#include <algorithm>

#include "host/core/main_log.hpp"
#include "host/core/utf8.hpp"
#include "host/printing/ascii_text.hpp"
#include "host/printing/payload_decoding.hpp"
#include "host/printing/print_error_kind.hpp"
#include "host/printing/request_id.hpp"

namespace velmora::host {
namespace {

using Clock = std::chrono::steady_clock;

// Unset optionals become JSON null, so the result object always carries the key.
template <class T>
Json or_null(const std::optional<T>& value) {
  return value ? Json(*value) : Json(nullptr);
}

// An absent or null key leaves `out` unset and succeeds; any other non-string fills `why` and
// stops the decode.
bool read_text(const Json& object, const char* key, std::optional<std::string>& out,
               std::string& why) {
  auto it = object.find(key);
  if (it == object.end() || it->is_null()) return true;
  if (!it->is_string()) {
    why = std::string("`") + key + "` must be a string or null";
    return false;
  }
  out = it->get<std::string>();
  return true;
}

// A text that is present and not blank once trimmed.
bool has_text(const std::optional<std::string>& text) {
  // Whitespace-only raw hex counts as none, so it neither enables the Ethernet path nor starts a
  // spooler raw attempt.
  return text && !trim_unicode(*text).empty();
}

// One print_receipt call: its timings, its result and its log lines.
class ReceiptJob {
 public:
  ReceiptJob(AppState& state, const PrintReceiptPayload& payload, const PrintServices& services)
      : state_(state), payload_(payload), services_(services), start_(services.monotonic()) {
    // A blank or whitespace-only request id is replaced by one generated from the order id, the
    // wall clock and the process id.
    const std::string requested_id = payload.request_id ? trim_unicode(*payload.request_id) : "";
    result_.request_id =
        !requested_id.empty()
            ? requested_id
            : generate_request_id(payload.order_id, services.wall_clock_ms(), services.process_id);
    result_.silent = payload.silent_mode.value_or(true);
    requested_name_ = payload.device_name ? trim_unicode(*payload.device_name) : "";
    result_.device_name = requested_name_;
    // True exactly when no printer name was given, whether or not a printer is later found.
    result_.used_system_default_page_size = requested_name_.empty();
  }

  Outcome<PrintReceiptResult> run() {
    const auto queue_start = services_.monotonic();
    // The guard lives until run returns, so two print_receipt jobs never overlap, and the time
    // spent waiting here is reported apart from the stages.
    auto queue = state_.print_lock.lock();
    // The only path that yields a failed Outcome rather than a result.
    if (queue.poisoned()) return Outcome<PrintReceiptResult>::failure(kPrintQueueLockFailed);
    result_.duration_ms_queue_wait = since(queue_start);

    // A repeat reports success with method raw although nothing is sent this time.
    if (is_duplicate()) {
      log("print-receipt duplicate-suppressed");
      result_.success = true;
      result_.method = "raw";
      result_.warning = "Duplicate print request skipped.";
      result_.queued = true;
      result_.duplicate_suppressed = true;
      return reply();
    }
    // HTML-only payloads always go to the spooler, whatever the Ethernet configuration says.
    if (auto config = ethernet_config();
        config && config->enabled == true && has_text(payload_.raw_escpos_hex)) {
      // Only a refused configuration returns nothing here; a decode or send failure on Ethernet
      // ends the job without trying the spooler.
      if (auto done = print_to_ethernet(*config)) return *done;
    }
    return print_to_spooler();
  }

 private:
  std::uint64_t since(Clock::time_point start) const {
    const auto elapsed = services_.monotonic() - start;
    const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(elapsed).count();
    // A clock that reads earlier than `start` gives 0 instead of a wrapped count.
    return ms < 0 ? 0 : static_cast<std::uint64_t>(ms);
  }

  void log(const std::string& line) const { append_main_log(state_.log_path, line); }

  Outcome<PrintReceiptResult> reply() {
    // Measured from construction, so the total includes the queue wait.
    result_.duration_ms_total = since(start_);
    return Outcome<PrintReceiptResult>::success(result_);
  }

  // Still a successful Outcome: the failure travels inside the result, with the kind that becomes
  // `errorKind`.
  Outcome<PrintReceiptResult> fail(const std::string& error, const char* kind) {
    result_.success = false;
    result_.error = error;
    result_.error_kind = kind;
    return reply();
  }

  // Records the id before anything prints, so a retry within the window is skipped whether the
  // first attempt printed or not. A poisoned map only loses the duplicate check.
  bool is_duplicate() {
    auto recent = state_.recent_print_requests.lock();
    if (recent.poisoned()) return false;
    const std::uint64_t now = services_.wall_clock_ms();
    // Entries whose expiry is at or before now are dropped first: an id stored at 1000 expires at
    // 61000, so a repeat at 61000 prints again.
    std::erase_if(*recent, [now](const auto& entry) { return entry.second <= now; });
    if (recent->count(result_.request_id) > 0) return true;
    (*recent)[result_.request_id] = now + kDuplicateWindowMs;
    return false;
  }

  std::optional<EthernetPrinterConfig> ethernet_config() {
    auto settings = state_.settings.lock();
    // Poisoned settings read as no Ethernet configuration, which sends the job to the spooler.
    if (settings.poisoned()) return std::nullopt;
    return settings->ethernet_printer;
  }

  // Nothing when the configuration is refused: the job then goes to the spooler.
  std::optional<Outcome<PrintReceiptResult>> print_to_ethernet(
      const EthernetPrinterConfig& config) {
    const auto raw_start = services_.monotonic();
    auto target = services_.resolve_target(config);
    if (!target.ok()) {
      log("print-receipt ethernet-config-invalid, falling back to spooler: " + target.error);
      return std::nullopt;
    }
    // Set before decoding so a decode failure still reports the Ethernet method.
    result_.method = "ethernet-raw";
    auto bytes = decode_escpos_hex(*payload_.raw_escpos_hex);
    if (!bytes.ok()) {
      log("print-receipt failed ethernet-raw decode error=" + bytes.error);
      // Built from the configuration's own fields, with the default port when none is set, rather
      // than from the resolved target.
      result_.device_name = "ethernet:" + config.ip.value_or("") + ":" +
                            std::to_string(config.port.value_or(kDefaultEthernetPort));
      result_.duration_ms_raw = since(raw_start);
      return fail(bytes.error, "unknown");
    }
    const EthernetTarget& to = *target.value;
    result_.device_name = "ethernet:" + endpoint_text(to);
    result_.raw_payload_bytes = bytes.value->size();
    auto error = send_ethernet_payload(to, *bytes.value, services_.ethernet_timeouts);
    result_.duration_ms_raw = since(raw_start);
    if (error) {
      log("print-receipt failed requestId=" + result_.request_id +
          " method=ethernet-raw error=" + *error);
      return fail(*error, classify_print_error(*error));
    }
    log("print-receipt success requestId=" + result_.request_id +
        " method=ethernet-raw ip=" + dotted_address(to.address) +
        " port=" + std::to_string(to.port) + " bytes=" + std::to_string(bytes.value->size()));
    result_.success = true;
    // Set to false explicitly so the JSON shows false, not null.
    result_.fallback_used = false;
    result_.queued = true;
    return reply();
  }

  Outcome<PrintReceiptResult> print_to_spooler() {
    // Stays "failed" on every path that returns before a success overwrites it.
    result_.method = "failed";
    const auto list_start = services_.monotonic();
    auto listing = enumerate_printers(*services_.spooler);
    if (!listing.ok()) {
      log("print-receipt printer-list-failed error=" + listing.error);
      // Returns before the enumeration duration is recorded, so that field stays null.
      return fail(listing.error, classify_print_error(listing.error));
    }
    result_.duration_ms_enumerate_printers = since(list_start);
    const auto& printers = *listing.value;
    if (printers.empty()) {
      log("print-receipt failed no-printers");
      return fail("No printers detected in Windows.", "driver");
    }
    result_.printers_detected = printers.size();
    // The chosen printer's device name replaces the requested name in the result.
    const std::string printer = select_printer(printers, requested_name_).device_name;
    result_.device_name = printer;
    log("print-receipt start requestId=" + result_.request_id +
        " orderId=" + payload_.order_id.value_or("") +
        " copyType=" + payload_.copy_type.value_or("client") + " printer=" + printer);

    // Validated before any raw attempt, so invalid HTML fails the job even when the raw bytes
    // alone could have printed.
    auto html = validate_receipt_html(payload_.html);
    if (!html.ok()) {
      log("print-receipt failed invalid-html error=" + html.error);
      return fail(html.error, "unknown");
    }

    const bool raw_attempted = has_text(payload_.raw_escpos_hex);
    std::string raw_error;
    // Bad hex and a failed spool job both end up in `raw_error`, and both lead to the text
    // fallback.
    if (raw_attempted) {
      const auto raw_start = services_.monotonic();
      auto bytes = decode_escpos_hex(*payload_.raw_escpos_hex);
      if (bytes.ok()) {
        result_.raw_payload_bytes = bytes.value->size();
        if (auto error = send_raw_spool_job(*services_.spooler, printer, *bytes.value,
                                            kReceiptDocumentName)) {
          raw_error = *error;
        }
      } else {
        raw_error = bytes.error;
      }
      result_.duration_ms_raw = since(raw_start);
      // An empty `raw_error` means the raw job was accepted; the HTML is then never rendered.
      if (raw_error.empty()) {
        log("print-receipt success requestId=" + result_.request_id + " method=raw");
        result_.success = true;
        result_.method = "raw";
        result_.fallback_used = false;
        result_.queued = true;
        return reply();
      }
    }

    // False, not null, when no raw bytes were given.
    result_.fallback_used = raw_attempted;
    const auto fallback_start = services_.monotonic();
    // Rendered within the services' parse budget; a render failure fails the job, keeping the raw
    // error as the warning.
    auto text = render_fallback_text(*html.value, services_.fallback_parse_budget);
    if (!text.ok()) {
      result_.duration_ms_fallback = since(fallback_start);
      log("print-receipt failed fallback-build error=" + text.error);
      if (raw_attempted) result_.warning = "RAW failed: " + raw_error;
      return fail(text.error, classify_print_error(text.error));
    }
    auto error =
        send_raw_spool_job(*services_.spooler, printer, *text.value, kFallbackDocumentName);
    result_.duration_ms_fallback = since(fallback_start);
    if (error) {
      // The kind is read from the combined text, so a word from the raw error can decide it: the
      // rules are tried in order over both parts.
      const std::string combined =
          raw_attempted ? "RAW failed: " + raw_error + ". Fallback failed: " + *error : *error;
      log("print-receipt failed requestId=" + result_.request_id + " error=" + combined);
      return fail(combined, classify_print_error(combined));
    }
    // "html" when the HTML was the only thing sent, "fallback-html" when it replaced a failed raw
    // attempt.
    const char* method = raw_attempted ? "fallback-html" : "html";
    log("print-receipt success requestId=" + result_.request_id + " method=" + method);
    result_.success = true;
    result_.method = method;
    result_.queued = true;
    if (raw_attempted) result_.warning = "RAW failed, fallback used: " + raw_error;
    return reply();
  }

  AppState& state_;
  const PrintReceiptPayload& payload_;
  const PrintServices& services_;
  const Clock::time_point start_;
  std::string requested_name_;
  PrintReceiptResult result_;
};

}  // namespace

// Keys other than those read here are ignored; the text keys are checked in order, and `why` names
// the first bad one.
std::optional<PrintReceiptPayload> decode_print_receipt_payload(const Json& value,
                                                                std::string& why) {
  if (!value.is_object()) {
    why = "expected an object";
    return std::nullopt;
  }
  PrintReceiptPayload payload;
  auto html = value.find("html");
  if (html == value.end()) {
    why = "missing field `html`";
    return std::nullopt;
  }
  if (!html->is_string()) {
    why = "`html` must be a string";
    return std::nullopt;
  }
  payload.html = html->get<std::string>();
  if (auto silent = value.find("silentMode"); silent != value.end() && !silent->is_null()) {
    if (!silent->is_boolean()) {
      why = "`silentMode` must be a boolean or null";
      return std::nullopt;
    }
    payload.silent_mode = silent->get<bool>();
  }
  if (!read_text(value, "deviceName", payload.device_name, why) ||
      !read_text(value, "rawEscPosHex", payload.raw_escpos_hex, why) ||
      !read_text(value, "requestId", payload.request_id, why) ||
      !read_text(value, "orderId", payload.order_id, why) ||
      !read_text(value, "copyType", payload.copy_type, why)) {
    return std::nullopt;
  }
  return payload;
}

Json print_receipt_result_to_json(const PrintReceiptResult& r) {
  // Keys are camelCase; optionals without a value are written as null, not left out.
  return Json{{"success", r.success},
              {"deviceName", r.device_name},
              {"silent", r.silent},
              {"usedSystemDefaultPageSize", r.used_system_default_page_size},
              {"printersDetected", r.printers_detected},
              {"method", or_null(r.method)},
              {"fallbackUsed", or_null(r.fallback_used)},
              {"warning", or_null(r.warning)},
              {"durationMsTotal", r.duration_ms_total},
              {"durationMsRaw", or_null(r.duration_ms_raw)},
              {"durationMsFallback", or_null(r.duration_ms_fallback)},
              {"durationMsEnumeratePrinters", or_null(r.duration_ms_enumerate_printers)},
              {"durationMsQueueWait", r.duration_ms_queue_wait},
              {"rawPayloadBytes", or_null(r.raw_payload_bytes)},
              {"rawTimeoutMs", r.raw_timeout_ms},
              {"rawErrorCode", or_null(r.raw_error_code)},
              {"requestId", r.request_id},
              {"queued", or_null(r.queued)},
              {"uncertain", or_null(r.uncertain)},
              {"errorKind", or_null(r.error_kind)},
              {"duplicateSuppressed", or_null(r.duplicate_suppressed)},
              {"error", or_null(r.error)}};
}

const PrinterInfo& select_printer(const std::vector<PrinterInfo>& printers,
                                  const std::string& requested) {
  if (!requested.empty()) {
    const std::string wanted = ascii_lower(requested);
    // The exact pass covers every printer before any substring test, so "kitchen" picks a printer
    // named exactly that over an earlier "Kitchen 2".
    for (const auto& p : printers) {
      if (ascii_lower(p.device_name) == wanted || ascii_lower(p.name) == wanted ||
          ascii_lower(p.display_name) == wanted) {
        return p;
      }
    }
    // The first printer whose display name, name or device name contains the request, in list
    // order: "kit" matches "Kitchen 2".
    for (const auto& p : printers) {
      if (ascii_lower(p.display_name).find(wanted) != std::string::npos ||
          ascii_lower(p.name).find(wanted) != std::string::npos ||
          ascii_lower(p.device_name).find(wanted) != std::string::npos) {
        return p;
      }
    }
  }
  auto chosen = std::find_if(printers.begin(), printers.end(),
                             [](const PrinterInfo& p) { return p.is_default; });
  // Without a default, the first printer listed; the list must not be empty for this.
  return chosen != printers.end() ? *chosen : printers.front();
}

Outcome<PrintReceiptResult> print_receipt(AppState& state, const PrintReceiptPayload& payload,
                                          const PrintServices& services) {
  return ReceiptJob(state, payload, services).run();
}

}  // namespace velmora::host
