#pragma once

#include <cstddef>
#include <cstdint>
#include <exception>
#include <string>
#include <string_view>
#include <vector>

#include "terminal/runtime/clock.hpp"
#include "terminal/runtime/json.hpp"

namespace velmora::telegram {

// Every text sent to Telegram is HTML and may carry names, notes and error texts typed or produced
// at the till. These helpers escape, redact and shorten such text and format figures the same way
// in every message. Lengths are counted in UTF-16 code units, as Telegram counts them; cuts fall
// between whole characters. Input that is not valid UTF-8 is repaired (U+FFFD) first.

inline constexpr std::string_view kTruncatedMarker = "…[tronqué]";
inline constexpr std::size_t kMaxOutgoingLength = 3800;
inline constexpr std::size_t kErrorSummaryLength = 120;
inline constexpr std::size_t kFreeTextLength = 200;
inline constexpr std::size_t kNameLength = 80;

// & first, then <, >, " and ' as entities.
std::string escapeHtml(std::string_view text);

// Secrets, then personal data, then stack traces are redacted; a text still longer than
// kMaxOutgoingLength keeps its first kMaxOutgoingLength units, a line break and the marker.
std::string sanitizeOutgoingText(std::string_view text);

// A thrown value as a safe one-line summary: its message with secrets, personal data, stack traces
// and infrastructure (private addresses, paths) redacted, cut to kErrorSummaryLength.
std::string sanitizeError(std::string_view message);
std::string sanitizeError(const std::string& message);
std::string sanitizeError(const char* message);
std::string sanitizeError(const std::exception& error);  // "Unknown error" when what() is empty
std::string sanitizeError(const std::exception_ptr& error);
// A JSON error value: a string as it is, an object's "message", anything else "Unknown error".
std::string sanitizeError(const Json& error);

// Typed text (notes, reasons): cut to `maximum`, personal data and secrets redacted, escaped.
std::string sanitizeFreeText(std::string_view text, std::size_t maximum = kFreeTextLength);

// A person's or product's name: trimmed, cut to kNameLength, escaped.
std::string safeName(std::string_view text);

// djb2 with exclusive-or over the UTF-16 code units, as 8 lowercase hexadecimal digits.
std::uint32_t djb2Utf16(std::string_view text);
std::string hashText(std::string_view text);
// hashText, or "unknown" for an empty text.
std::string hashIdentifier(std::string_view text);

// "87.50 DH": two decimals, a space, the currency as given (the caller escapes it).
std::string formatMoney(double amount, std::string_view currency);
// Two decimals, a space, the currency cut to 8 characters and escaped (for short fallback texts).
std::string formatAmountPlain(double amount, std::string_view currency);

// Local date "dd/mm/yyyy" and local time "HH:MM" (24-hour clock).
std::string formatDate(runtime::Millis moment);
std::string formatTime(runtime::Millis moment);

// "1h05" from one hour on, "59 min" below; negative durations count as 0.
std::string formatDuration(std::int64_t milliseconds);

// The non-empty lines joined with line breaks.
std::string joinLines(const std::vector<std::string>& lines);

}  // namespace velmora::telegram
