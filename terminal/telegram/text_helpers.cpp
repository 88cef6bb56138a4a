/*
 * Helpers that make text fit for Telegram: valid UTF-8, redacted, cut by UTF-16 length and
 * HTML-escaped, plus hashing and date, money and duration formats. Several entry points repair
 * invalid UTF-8 through validText, then cut with utf16Prefix so no character is split. The
 * sanitizeError overloads each reduce their input to one string_view and meet in one redaction
 * pass. "Unknown error" stands in for null, empty or unrecognised errors.
 */
#include "terminal/telegram/text_helpers.hpp"

#include <cstdio>

#include "terminal/runtime/html_escape.hpp"
#include "terminal/runtime/moments.hpp"
#include "terminal/telegram/number_text.hpp"
#include "terminal/telegram/redaction.hpp"
#include "terminal/telegram/utf8_text.hpp"

namespace velmora::telegram {
namespace {

constexpr std::string_view kUnknownError = "Unknown error";

std::string validText(std::string_view text) {
  return isValidUtf8(text) ? std::string(text) : repairUtf8(text);
}

std::string cutTo(std::string_view validUtf8, std::size_t units) {
  return std::string(utf16Prefix(validUtf8, units));
}

// For 7 this gives "07". The 16-byte buffer holds any int.
std::string twoDigits(int value) {
  char buf[16];
  std::snprintf(buf, sizeof buf, "%02d", value);
  return buf;
}

}  // namespace

std::string escapeHtml(std::string_view input) {
  return runtime::escapeHtml(validText(input));
}

std::string sanitizeOutgoingText(std::string_view input) {
  // Redaction repeats until the text stops changing, and only then is the length measured. A text
  // over kMaxOutgoingLength units is cut to that many, then a newline and kTruncatedMarker are
  // appended, so the result is longer than the limit.
  if (input.empty()) return {};
  std::string text =
      redactUntilStable(input, {&redactSecrets, &redactPersonalData, &redactStackTraces});
  if (utf16Length(text) <= kMaxOutgoingLength) return text;
  std::string cut = cutTo(text, kMaxOutgoingLength);
  cut += '\n';
  cut += kTruncatedMarker;
  return cut;
}

std::string sanitizeError(std::string_view message) {
  // Errors also pass redactInfrastructure, which outgoing text does not. They are cut without any
  // marker.
  const std::string text = redactUntilStable(
      message, {&redactSecrets, &redactPersonalData, &redactStackTraces, &redactInfrastructure});
  return cutTo(text, kErrorSummaryLength);
}

std::string sanitizeError(const std::string& message) {
  return sanitizeError(std::string_view(message));
}

std::string sanitizeError(const char* message) {
  return sanitizeError(message == nullptr ? kUnknownError : std::string_view(message));
}

std::string sanitizeError(const std::exception& error) {
  const char* what = error.what();
  // An empty what() counts as no message at all.
  return sanitizeError(what == nullptr || *what == '\0' ? kUnknownError : std::string_view(what));
}

std::string sanitizeError(const std::exception_ptr& error) {
  if (!error) return sanitizeError(kUnknownError);
  // Rethrowing is the only way to read what an exception_ptr holds. String and C-string throws are
  // read too; anything else becomes the unknown text.
  try {
    std::rethrow_exception(error);
  } catch (const std::exception& e) {
    return sanitizeError(e);
  } catch (const std::string& text) {
    return sanitizeError(std::string_view(text));
  } catch (const char* text) {
    return sanitizeError(text);
  } catch (...) {
    return sanitizeError(kUnknownError);
  }
}

std::string sanitizeError(const Json& error) {
  if (error.is_string()) return sanitizeError(error.get_ref<const std::string&>());
  if (error.is_object() && error.contains("message")) {
    const Json& message = error.at("message");
    // A non-string message is dumped as JSON: {"message":42} gives "42".
    return sanitizeError(message.is_string() ? message.get<std::string>() : message.dump());
  }
  return sanitizeError(kUnknownError);
}

std::string sanitizeFreeText(std::string_view input, std::size_t maximum) {
  if (input.empty()) return {};
  const std::string text = validText(input);
  // The text is cut before redaction and escaping, so the result can exceed maximum: escaping
  // turns & into &amp;.
  return escapeHtml(redactUntilStable(cutTo(text, maximum), {&redactPersonalData, &redactSecrets}));
}

std::string safeName(std::string_view input) {
  if (input.empty()) return {};
  const std::string text = validText(input);
  // Spaces are trimmed before the cut, so they never use up the name's length.
  return escapeHtml(cutTo(trimSpace(text), kNameLength));
}

std::uint32_t djb2Utf16(std::string_view input) {
  const std::string text = validText(input);
  // djb2 in its XOR form over UTF-16 units: each unit does hash = hash * 33 ^ unit, wrapping at 32
  // bits. Empty text keeps 5381.
  std::uint32_t hash = 5381;
  forEachUtf16Unit(text, [&hash](char16_t unit) { hash = (hash * 33u) ^ unit; });
  return hash;
}

std::string hashText(std::string_view text) {
  char buf[16];
  // Eight lowercase hex digits, zero padded. Empty text gives "00001505", which is 5381.
  std::snprintf(buf, sizeof buf, "%08x", static_cast<unsigned>(djb2Utf16(text)));
  return buf;
}

std::string hashIdentifier(std::string_view text) {
  // Empty text reads "unknown" rather than the hash of nothing.
  return text.empty() ? std::string("unknown") : hashText(text);
}

std::string formatMoney(double amount, std::string_view currency) {
  std::string text = toFixed(amount, 2);
  text += ' ';
  text += currency;
  return text;
}

std::string formatAmountPlain(double amount, std::string_view currency) {
  // Unlike formatMoney, the currency here is repaired, cut to 8 units and escaped.
  return toFixed(amount, 2) + " " + escapeHtml(cutTo(validText(currency), 8));
}

std::string formatDate(runtime::Millis moment) {
  const runtime::LocalTime local = runtime::toLocal(moment);
  char buf[32];
  std::snprintf(buf, sizeof buf, "%02d/%02d/%04d", local.day, local.month, local.year);
  return buf;
}

std::string formatTime(runtime::Millis moment) {
  const runtime::LocalTime local = runtime::toLocal(moment);
  return twoDigits(local.hour) + ":" + twoDigits(local.minute);
}

std::string formatDuration(std::int64_t milliseconds) {
  // Negative durations read as 0 min, and minutes are floored. 59,999 ms gives "0 min"; 3,660,000
  // ms is 61 minutes and gives "1h01".
  const std::int64_t minutes = milliseconds < 0 ? 0 : milliseconds / 60'000;
  if (minutes >= 60) {
    return std::to_string(minutes / 60) + "h" + twoDigits(static_cast<int>(minutes % 60));
  }
  return std::to_string(minutes) + " min";
}

std::string joinLines(const std::vector<std::string>& lines) {
  std::string out;
  for (const std::string& line : lines) {
    // Empty lines are dropped, so there are no blank lines or stray separators. All-empty input
    // gives an empty string.
    if (line.empty()) continue;
    if (!out.empty()) out += '\n';
    out += line;
  }
  return out;
}

}  // namespace velmora::telegram
