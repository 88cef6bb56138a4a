/*
 * Builds and checks the ticket codes printed on documents, of the form
 * "ORD:<id>|TS:<seconds>|U:<user>|SIG:<sig>". The signature is the 32-bit FNV-1a hash of
 * "id|seconds|user|v1|" followed by a text fixed at build time. The hash runs over UTF-16 code
 * units and is written as seven base-36 digits. parseTicketCode reads the fields back by key,
 * recomputes the signature from them and reports whether it matches, so both directions depend on
 * ticketSignature building the same text.
 */
#include "terminal/printing/ticket_code.hpp"

#include <charconv>
#include <cmath>
#include <map>
#include <vector>

#include "terminal/printing/text_format.hpp"
#include "terminal/runtime/utf8.hpp"

#ifndef VELMORA_TICKET_SIGNING_TEXT
#error "VELMORA_TICKET_SIGNING_TEXT comes from the build (CMake cache variable of the same name)"
#endif

namespace velmora::printing {
namespace {

constexpr std::uint32_t kFnvOffsetBasis = 2166136261u;
constexpr std::uint32_t kFnvPrime = 16777619u;
// Seven base-36 digits hold any 32-bit hash, since 36^7 is larger than 2^32.
constexpr std::size_t kSignatureLength = 7;
// Larger stamps can't be written back digit for digit by the screens that make the codes.
constexpr double kLargestExactInteger = 9007199254740991.0;

std::string orUnknown(std::string_view text) {
  const std::string_view trimmed = trimWhitespace(text);
  // A blank field becomes kUnknownTicketPart, so a built code never has an empty ORD or U field.
  return trimmed.empty() ? std::string(kUnknownTicketPart) : std::string(trimmed);
}

std::vector<std::string_view> splitParts(std::string_view text) {
  std::vector<std::string_view> parts;
  while (true) {
    const std::size_t bar = text.find('|');
    const std::string_view part = trimWhitespace(text.substr(0, bar));
    // Parts are trimmed and blank ones dropped, so "a||b" gives two parts.
    if (!part.empty()) parts.push_back(part);
    if (bar == std::string_view::npos) break;
    text.remove_prefix(bar + 1);
  }
  return parts;
}

// A decimal number as the screens wrote it ("1736900000", "1736900000.5", "1.7e9"); nothing for
// anything else.
std::optional<double> parseDecimal(std::string_view text) {
  double value = 0;
  const char* end = text.data() + text.size();
  // from_chars has to consume the whole text, so trailing characters, a leading '+' or white space
  // are rejected, and infinities are refused after parsing.
  const auto [ptr, ec] = std::from_chars(text.data(), end, value, std::chars_format::general);
  if (ec != std::errc() || ptr != end || !std::isfinite(value)) return std::nullopt;
  return value;
}

}  // namespace

std::uint32_t fnv1a32Utf16(std::string_view utf8) {
  std::uint32_t hash = kFnvOffsetBasis;
  for (char16_t unit : runtime::toUtf16(utf8)) {
    // Hashes UTF-16 units, not UTF-8 bytes, so an accented letter contributes one 16-bit unit; the
    // multiplication wraps modulo 2^32.
    hash ^= unit;
    hash *= kFnvPrime;
  }
  return hash;
}

std::string toBase36(std::uint32_t value, std::size_t width) {
  static constexpr char kDigits[] = "0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZ";
  std::string out;
  do {
    // Digits are prepended, so the last one computed is the most significant. A value of 0 still
    // writes a single "0".
    out.insert(out.begin(), kDigits[value % 36]);
    value /= 36;
  } while (value != 0);
  // The result is zero-padded on the left up to width and never cut. Example: 35 with width 7
  // gives "000000Z".
  if (out.size() < width) out.insert(0, width - out.size(), '0');
  return out;
}

std::string_view ticketSigningText() {
  return VELMORA_TICKET_SIGNING_TEXT;
}

std::string ticketSignature(std::string_view orderId, std::int64_t timestampUnix,
                            std::string_view userId) {
  std::string text;
  text.reserve(orderId.size() + userId.size() + 40);
  // The field order and separators must match what parseTicketCode recomputes; changing any of
  // them invalidates every printed code.
  text.append(orderId).append("|").append(std::to_string(timestampUnix)).append("|");
  text.append(userId).append("|v1|").append(ticketSigningText());
  return toBase36(fnv1a32Utf16(text), kSignatureLength);
}

std::int64_t ticketTimestamp(const data::Order& order, runtime::Millis now) {
  // The paid time is used first, then the creation time, then now.
  const runtime::Millis ms = order.paidAt      ? order.paidAt->ms
                             : order.createdAt ? order.createdAt->ms
                                               : now;
  // Negative values are divided rounding toward minus infinity, and any negative result is then
  // clamped to 0. Example: 1736900000999 ms gives 1736900000.
  const std::int64_t seconds = ms >= 0 ? ms / 1000 : -((-ms + 999) / 1000);
  return seconds < 0 ? 0 : seconds;
}

std::string buildTicketCode(const data::Order& order, runtime::Millis now) {
  const std::string orderId = orUnknown(order.id);
  const bool hasCashier = order.cashierUserId && !order.cashierUserId->empty();
  const std::string userId =
      orUnknown(hasCashier ? *order.cashierUserId : order.createdById.value_or(""));
  const std::int64_t ts = ticketTimestamp(order, now);
  return "ORD:" + orderId + "|TS:" + std::to_string(ts) + "|U:" + userId +
         "|SIG:" + ticketSignature(orderId, ts, userId);
}

std::optional<ParsedTicketCode> parseTicketCode(std::string_view text) {
  const std::string_view raw = trimWhitespace(text);
  if (raw.empty()) return std::nullopt;
  const std::vector<std::string_view> parts = splitParts(raw);
  // At least four non-empty parts are required, whether or not they carry the expected keys.
  if (parts.size() < 4) return std::nullopt;

  std::map<std::string, std::string, std::less<>> fields;
  for (std::string_view part : parts) {
    const std::size_t colon = part.find(':');
    if (colon == std::string_view::npos || colon == 0) continue;
    // Keys are uppercased, so "ord:" counts. A repeated key keeps its last value, and parts with
    // no colon, or starting with one, are ignored.
    fields[upperAscii(trimWhitespace(part.substr(0, colon)))] =
        std::string(trimWhitespace(part.substr(colon + 1)));
  }
  const auto field = [&fields](std::string_view key) -> std::string {
    auto it = fields.find(key);
    return it == fields.end() ? std::string() : it->second;
  };

  ParsedTicketCode code;
  code.orderId = field("ORD");
  code.userId = field("U");
  // Uppercased so that a signature typed in lower case still compares equal to the uppercase
  // base-36 digits.
  code.signature = upperAscii(field("SIG"));
  if (code.orderId.empty() || code.userId.empty() || code.signature.empty()) return std::nullopt;

  const std::optional<double> ts = parseDecimal(field("TS"));
  if (!ts) return std::nullopt;
  // Fractional seconds are floored; zero, negative values and anything past 2^53 - 1 are refused.
  // Example: "TS:1736900000.5" reads as 1736900000.
  const double seconds = std::floor(*ts);
  if (seconds <= 0 || seconds > kLargestExactInteger) return std::nullopt;
  code.timestampUnix = static_cast<std::int64_t>(seconds);

  // A mismatched signature still yields a code; callers read validSignature to tell the two apart.
  code.expectedSignature = ticketSignature(code.orderId, code.timestampUnix, code.userId);
  code.validSignature = code.signature == code.expectedSignature;
  code.raw = std::string(raw);
  return code;
}

}  // namespace velmora::printing
