// Any bytes through the last step before Telegram: the result is valid UTF-8, within the length
// limit, and holds nothing the secret patterns would still redact.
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
  // A cut can end a hexadecimal run at a word boundary it did not have, so only whole texts are
  // checked for leftovers.
  const bool truncated =
      out.size() >= kTruncatedMarker.size() &&
      out.compare(out.size() - kTruncatedMarker.size(), std::string::npos, kTruncatedMarker) == 0 &&
      utf16Length(out) == limit;
  if (!truncated && redactSecrets(out) != out) __builtin_trap();
  return 0;
}
