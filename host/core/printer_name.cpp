/*
 * Trims the name, then checks emptiness, byte length and control characters in turn, returning the
 * trimmed name or the first failing message.
 */
#include "host/core/printer_name.hpp"

#include "host/core/utf8.hpp"

namespace velmora::host {

PrinterNameCheck validate_printer_name(std::string_view text) {
  std::string name = trim_unicode(text);
  if (name.empty()) return {false, "Printer name is required."};
  // The limit counts bytes after trimming: 60 three-byte characters make exactly 180 and pass.
  if (name.size() > 180) return {false, "Printer name is too long."};
  std::size_t pos = 0;
  while (pos < name.size()) {
    const char32_t c = next_code_point(name, pos);
    // Rejects C0 and C1 control code points. A tab inside the name is rejected, while leading or
    // trailing tabs were already trimmed. Invalid bytes decode to U+FFFD and pass.
    if (c < 0x20 || (c >= 0x7F && c <= 0x9F)) {
      return {false, "Printer name contains invalid characters."};
    }
  }
  return {true, std::move(name)};
}

}  // namespace velmora::host
