// Any bytes as an error message: the summary is valid UTF-8, at most 120 UTF-16 units, and the
// free-text and name helpers built on the same pieces hold up as well.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "terminal/telegram/text_helpers.hpp"
#include "terminal/telegram/utf8_text.hpp"

using namespace velmora::telegram;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view input(reinterpret_cast<const char*>(data), size);
  const std::string summary = sanitizeError(input);
  if (!isValidUtf8(summary) || utf16Length(summary) > kErrorSummaryLength) __builtin_trap();
  const std::string free = sanitizeFreeText(input, 60);
  if (!isValidUtf8(free) || free.find('<') != std::string::npos) __builtin_trap();
  const std::string name = safeName(input);
  if (!isValidUtf8(name) || name.find('"') != std::string::npos) __builtin_trap();
  if (hashIdentifier(input).size() != (size == 0 ? 7u : 8u)) __builtin_trap();
  return 0;
}
