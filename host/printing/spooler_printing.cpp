/*
 * Turns the platform spooler's printer list and RAW job results into the terminal's printer
 * entries and messages, and checks receipt HTML before printing. enumerate_printers filters and
 * merges the listed names, orders them, makes sure some printer is default when any exist, and
 * fills each description from its default flag. send_raw_spool_job refuses an empty payload before
 * the spooler is called, and maps a failed step or a short write to a message.
 * validate_receipt_html trims the HTML and bounds its size.
 */
#include "host/printing/spooler_printing.hpp"

#include <algorithm>

#include "host/core/utf8.hpp"
#include "host/printing/ascii_text.hpp"

namespace velmora::host {
namespace {

constexpr const char* kDefaultDescription = "Windows default printer";
constexpr const char* kOtherDescription = "Windows printer";

// Prefixes the system's text with the step that failed; only the open step also quotes the printer
// name. A step value outside these cases yields the system text alone.
std::string step_message(const std::string& printer_name, const platform::SpoolFailure& failure) {
  switch (failure.step) {
    case platform::SpoolStep::OpenPrinter:
      return "Unable to open printer \"" + printer_name + "\": " + failure.system_text;
    case platform::SpoolStep::StartDocument:
      return "Unable to start print job: " + failure.system_text;
    case platform::SpoolStep::StartPage:
      return "Unable to start print page: " + failure.system_text;
    case platform::SpoolStep::Write:
      return "Unable to send bytes to printer: " + failure.system_text;
  }
  return failure.system_text;
}

}  // namespace

Json printer_info_to_json(const PrinterInfo& printer) {
  return Json{{"deviceName", printer.device_name},
              {"name", printer.name},
              {"displayName", printer.display_name},
              {"isDefault", printer.is_default},
              {"status", printer.status},
              {"description", printer.description}};
}

Outcome<std::vector<PrinterInfo>> enumerate_printers(platform::Spooler& spooler) {
  std::string error;
  // error is filled only when the listing fails, and it is read only then.
  auto listed = spooler.list_printers(error);
  if (!listed)
    return Outcome<std::vector<PrinterInfo>>::failure("Unable to list printers: " + error);

  std::vector<PrinterInfo> printers;
  // keys runs parallel to printers: the same index names the same entry, which is how a duplicate
  // finds the entry whose default flag it sets.
  std::vector<std::string> keys;  // the lower-cased name of each kept entry
  for (const auto& entry : *listed) {
    std::string name = trim_unicode(entry.name);
    if (name.empty()) continue;
    std::string key = ascii_lower(name);
    auto same = std::find(keys.begin(), keys.end(), key);
    // "Printer" and "PRINTER" merge into the first one's spelling; if only the later one was
    // default, the kept entry becomes default.
    if (same != keys.end()) {
      if (entry.is_default)
        printers[static_cast<std::size_t>(same - keys.begin())].is_default = true;
      continue;
    }
    keys.push_back(std::move(key));
    // The device, internal and display names all take the trimmed name. Status is 0, and the
    // description stays empty until the loop below fills it.
    printers.push_back(PrinterInfo{name, name, name, entry.is_default, 0, ""});
  }
  // Compared lower-cased, so "b" sorts before "C", although byte order would put "C" first.
  std::stable_sort(printers.begin(), printers.end(),
                   [](const PrinterInfo& a, const PrinterInfo& b) {
                     return ascii_lower(a.display_name) < ascii_lower(b.display_name);
                   });
  const bool any_default = std::any_of(printers.begin(), printers.end(),
                                       [](const PrinterInfo& p) { return p.is_default; });
  // When the system marks none as default, the alphabetically first entry becomes default; an
  // empty list stays empty.
  if (!any_default && !printers.empty()) printers.front().is_default = true;
  for (auto& printer : printers) {
    // Runs after the default is settled, so a printer made default by the fallback also gets the
    // default description.
    printer.description = printer.is_default ? kDefaultDescription : kOtherDescription;
  }
  return Outcome<std::vector<PrinterInfo>>::success(std::move(printers));
}

std::optional<std::string> send_raw_spool_job(platform::Spooler& spooler,
                                              const std::string& printer_name,
                                              std::string_view bytes,
                                              const std::string& document_name) {
  // An empty payload never reaches the spooler, so no empty job appears in the queue.
  if (bytes.empty()) return std::string("Receipt payload is empty.");
  const auto outcome = spooler.send_raw_job(printer_name, bytes, document_name);
  if (outcome.failure) return step_message(printer_name, *outcome.failure);
  // A job that reports no failed step but wrote fewer bytes is still an error, e.g. "Printer
  // accepted only 100 of 250 bytes."
  if (outcome.written != bytes.size()) {
    return "Printer accepted only " + std::to_string(outcome.written) + " of " +
           std::to_string(bytes.size()) + " bytes.";
  }
  return std::nullopt;
}

Outcome<std::string> validate_receipt_html(std::string_view text) {
  // The limit applies to the trimmed text, in bytes, so surrounding white space doesn't count;
  // exactly 220000 bytes still passes.
  std::string html = trim_unicode(text);
  if (html.empty()) return Outcome<std::string>::failure("Receipt HTML is empty.");
  if (html.size() > kMaxReceiptHtmlBytes) {
    return Outcome<std::string>::failure("Receipt HTML is too large.");
  }
  return Outcome<std::string>::success(std::move(html));
}

}  // namespace velmora::host
