#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "host/core/app_state.hpp"
#include "host/printing/outcome.hpp"
#include "host/printing/print_services.hpp"
#include "host/printing/spooler_printing.hpp"

namespace velmora::host {

inline constexpr std::uint64_t kDuplicateWindowMs = 60000;
inline constexpr std::uint64_t kRawTimeoutMs = 2000;  // reported only; nothing waits on it
inline constexpr const char* kPrintQueueLockFailed = "Print queue lock failed.";

// The `payload` of print_receipt. Absent and null optional keys read the same.
struct PrintReceiptPayload {
  std::string html;
  std::optional<std::string> device_name;
  std::optional<bool> silent_mode;
  std::optional<std::string> raw_escpos_hex;
  std::optional<std::string> request_id;
  std::optional<std::string> order_id;
  std::optional<std::string> copy_type;
};

// Nothing and `why` filled when a key has the wrong type or `html` is missing.
std::optional<PrintReceiptPayload> decode_print_receipt_payload(const Json& value,
                                                                std::string& why);

// What print_receipt answers; every key is always present, null where it does not apply.
struct PrintReceiptResult {
  bool success = false;
  std::string device_name;
  bool silent = true;
  bool used_system_default_page_size = false;
  std::uint64_t printers_detected = 0;
  std::optional<std::string> method;
  std::optional<bool> fallback_used;
  std::optional<std::string> warning;
  std::uint64_t duration_ms_total = 0;
  std::optional<std::uint64_t> duration_ms_raw;
  std::optional<std::uint64_t> duration_ms_fallback;
  std::optional<std::uint64_t> duration_ms_enumerate_printers;
  std::uint64_t duration_ms_queue_wait = 0;
  std::optional<std::uint64_t> raw_payload_bytes;
  std::uint64_t raw_timeout_ms = kRawTimeoutMs;
  std::optional<std::int64_t> raw_error_code;
  std::string request_id;
  std::optional<bool> queued;
  std::optional<bool> uncertain;
  std::optional<std::string> error_kind;
  std::optional<bool> duplicate_suppressed;
  std::optional<std::string> error;
};

Json print_receipt_result_to_json(const PrintReceiptResult& result);

// The printer a job goes to: an exact name (ASCII case ignored), else a listed name containing the
// requested one, else the default printer, else the first. The list must not be empty.
const PrinterInfo& select_printer(const std::vector<PrinterInfo>& printers,
                                  const std::string& requested);

// Prints one receipt: one job at a time, repeats of a request id within 60 s skipped, the
// Ethernet printer when it is enabled and raw bytes are given, else the spooler with the raw
// bytes first and the HTML as plain text after. Every outcome is a result; the only failure is
// kPrintQueueLockFailed.
Outcome<PrintReceiptResult> print_receipt(AppState& state, const PrintReceiptPayload& payload,
                                          const PrintServices& services);

}  // namespace velmora::host
