// render_fallback_text on any page: no crash, no hang (the parse budget bounds hostile nesting),
// and any text it returns is fit for the printer.
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <string>

#include "host/printing/fallback_text.hpp"
#include "host/printing/text_layout.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string html(reinterpret_cast<const char*>(data), size);
  const auto out = velmora::host::render_fallback_text(html, std::chrono::milliseconds(1000));
  if (!out.ok()) return 0;
  const std::string& text = *out.value;
  if (text.size() < 3 || text.compare(text.size() - 2, 2, "\n\n") != 0) __builtin_trap();
  for (const char c : text) {
    // A control byte would reach the printer as a command; only line feeds and tabs are text.
    const auto byte = static_cast<unsigned char>(c);
    if ((byte < 0x20 && c != '\n' && c != '\t') || byte == 0x7f) __builtin_trap();
  }
  if (text.find("\xC2\xA0") != std::string::npos) __builtin_trap();
  std::size_t start = 0;
  while (start < text.size()) {
    std::size_t end = text.find('\n', start);
    if (end == std::string::npos) end = text.size();
    const std::string_view line(text.data() + start, end - start);
    if (velmora::host::text_columns(line) > velmora::host::kFallbackColumns) __builtin_trap();
    start = end + 1;
  }
  return 0;
}
