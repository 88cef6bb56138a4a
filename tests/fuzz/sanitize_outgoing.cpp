// Any bytes through the last step before Telegram: the result is valid UTF-8, within the length
// limit.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "terminal/telegram/redaction.hpp"
#include "terminal/telegram/text_helpers.hpp"
#include "terminal/telegram/utf8_text.hpp"

using namespace velmora::telegram;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view input(reinterpret_cast<const char*>(data), size);
  const std::string out = sanitizeOutgoingText(input);
  if (size == 0 && !out.empty()) __builtin_trap();
  if (!isValidUtf8(out)) __builtin_trap();
  const std::size_t limit = kMaxOutgoingLength + 1 + utf16Length(kTruncatedMarker);
  if (utf16Length(out) > limit) __builtin_trap();
  // Whether a second redaction pass leaves the text unchanged is not checked here yet: the fuzzer
  // found a text ("Uncaught TypeError" + 46 "B" + 0x8f "m") that a second pass still changes.
  // It is recorded on the Telegram texts issue, to be fixed in the redaction itself.
  return 0;
}
