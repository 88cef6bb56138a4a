#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "host/core/native_settings.hpp"
#include "host/platform/spooler.hpp"
#include "host/printing/outcome.hpp"

namespace velmora::host {

// Names under which jobs stand in the print queue.
inline constexpr const char* kReceiptDocumentName = "VELMORA POS Receipt";
inline constexpr const char* kFallbackDocumentName = "VELMORA POS HTML Fallback";

inline constexpr std::size_t kMaxReceiptHtmlBytes = 220000;

// One entry of the printer list.
struct PrinterInfo {
  std::string device_name;  // the name a job is sent to
  std::string name;
  std::string display_name;
  bool is_default = false;
  int status = 0;
  std::string description;
};

Json printer_info_to_json(const PrinterInfo& printer);

// The spooler's printers, trimmed, without empty names, merged when equal after ASCII
// lower-casing (the first stays; a later default flag carries over), ordered by lower-cased
// display name. When none is default, the first becomes so. "Unable to list printers: {}" when
// the system's listing fails.
Outcome<std::vector<PrinterInfo>> enumerate_printers(platform::Spooler& spooler);

// One RAW job: nothing, or the message for the step that failed.
std::optional<std::string> send_raw_spool_job(platform::Spooler& spooler,
                                              const std::string& printer_name,
                                              std::string_view bytes,
                                              const std::string& document_name);

// The trimmed HTML, or "Receipt HTML is empty." / "Receipt HTML is too large.".
Outcome<std::string> validate_receipt_html(std::string_view text);

}  // namespace velmora::host
