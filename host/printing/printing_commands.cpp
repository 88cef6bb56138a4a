/*
 * Registers the printing commands on a command table, each as a lambda that shares one
 * PrintServices and forwards to a handler here. Handlers report failure by throwing CommandError;
 * apart from a payload rejection, print_receipt throws only on a queue lock failure and otherwise
 * returns its result JSON.
 */
#include "host/printing/printing_commands.hpp"

#include "host/core/main_log.hpp"
#include "host/core/printer_name.hpp"
#include "host/core/utf8.hpp"
#include "host/printing/ethernet_commands.hpp"
#include "host/printing/payload_decoding.hpp"
#include "host/printing/print_receipt.hpp"
#include "host/printing/spooler_printing.hpp"

namespace velmora::host {
namespace {

// Applied to the decoded bytes, not the base64 text, which is about a third longer.
inline constexpr std::size_t kMaxRawReceiptBytes = 300000;

std::string checked_printer_name(const CommandArgs& args) {
  auto name = validate_printer_name(args.text("printerName"));
  // On failure the validator's value is the message thrown.
  if (!name.ok) throw CommandError(name.value);
  return name.value;
}

void send_or_throw(platform::Spooler& spooler, const std::string& printer, std::string_view bytes,
                   const char* document_name) {
  if (auto error = send_raw_spool_job(spooler, printer, bytes, document_name)) {
    throw CommandError(*error);
  }
}

Json list_printers(const PrintServices& services) {
  auto printers = enumerate_printers(*services.spooler);
  if (!printers.ok()) throw CommandError(printers.error);
  Json out = Json::array();
  for (const auto& printer : *printers.value) out.push_back(printer_info_to_json(printer));
  return out;
}

Json print_raw_escpos(const PrintServices& services, const CommandArgs& args) {
  const std::string printer = checked_printer_name(args);
  const std::string encoded = trim_unicode(args.text("rawBytesBase64"));
  // Blank or whitespace-only text is refused before decoding, with its own message.
  if (encoded.empty()) throw CommandError("Receipt bytes are empty.");
  auto bytes = decode_base64_strict(encoded);
  if (!bytes) throw CommandError("Invalid base64 receipt payload.");
  if (bytes->size() > kMaxRawReceiptBytes) throw CommandError("Receipt payload is too large.");
  send_or_throw(*services.spooler, printer, *bytes, kReceiptDocumentName);
  return nullptr;
}

Json print_html(const PrintServices& services, const CommandArgs& args) {
  const std::string printer = checked_printer_name(args);
  auto html = validate_receipt_html(args.text("html"));
  if (!html.ok()) throw CommandError(html.error);
  auto text = render_fallback_text(*html.value, services.fallback_parse_budget);
  if (!text.ok()) throw CommandError(text.error);
  send_or_throw(*services.spooler, printer, *text.value, kFallbackDocumentName);
  return nullptr;
}

Json print_receipt_command(AppState& state, const PrintServices& services,
                           const CommandArgs& args) {
  std::string why;
  auto payload = decode_print_receipt_payload(args.object("payload"), why);
  // A payload with a wrong key type or no `html` is rejected under the `payload` argument with the
  // decoder's reason.
  if (!payload) args.reject("payload", why);
  auto result = print_receipt(state, *payload, services);
  // A result with success false is still returned as JSON.
  if (!result.ok()) throw CommandError(result.error);
  return print_receipt_result_to_json(*result.value);
}

}  // namespace

void register_printing_commands(CommandTable& table) {
  // One system PrintServices is built here and shared by every command, the Ethernet ones
  // included.
  register_printing_commands(table, std::make_shared<const PrintServices>(PrintServices::system()));
}

void register_printing_commands(CommandTable& table,
                                std::shared_ptr<const PrintServices> services) {
  // Each lambda captures the shared pointer, so the services live as long as any registered
  // command.
  table.add("list_printers",
            [services](AppState&, const CommandArgs&) { return list_printers(*services); });
  table.add("print_raw_escpos", [services](AppState&, const CommandArgs& args) {
    return print_raw_escpos(*services, args);
  });
  table.add("print_html",
            [services](AppState&, const CommandArgs& args) { return print_html(*services, args); });
  table.add("print_receipt", [services](AppState& state, const CommandArgs& args) {
    return print_receipt_command(state, *services, args);
  });
  register_ethernet_commands(table, services);
}

}  // namespace velmora::host
