/*
 * Text helpers shared by the ticket and report builders. Case and white-space rules work on ASCII
 * bytes only, so UTF-8 sequences pass through untouched. Widths count UTF-8 code points through
 * runtime::nextCodePoint. formatFixed2 prints money with two decimals and rounds halves away from
 * zero, and dates and times come from runtime::toLocal.
 */
#include "terminal/printing/text_format.hpp"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "terminal/runtime/moments.hpp"
#include "terminal/runtime/utf8.hpp"

namespace velmora::printing {

bool isWhitespace(char c) {
  // ASCII white space only; a UTF-8 non-breaking space is neither trimmed nor collapsed.
  return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v';
}

std::string_view trimWhitespace(std::string_view text) {
  while (!text.empty() && isWhitespace(text.front())) text.remove_prefix(1);
  while (!text.empty() && isWhitespace(text.back())) text.remove_suffix(1);
  return text;
}

std::string lowerAscii(std::string_view text) {
  std::string out(text);
  for (char& c : out) {
    // Only ASCII letters change, so accented letters keep their case.
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  return out;
}

std::string upperAscii(std::string_view text) {
  std::string out(text);
  for (char& c : out) {
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  }
  return out;
}

std::string collapseWhitespace(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  bool pendingSpace = false;
  // Trimming first means a space is never written at either end. Example: "  a \t b " gives "a b".
  for (char c : trimWhitespace(text)) {
    if (isWhitespace(c)) {
      pendingSpace = true;
      continue;
    }
    if (pendingSpace) out.push_back(' ');
    pendingSpace = false;
    out.push_back(c);
  }
  return out;
}

std::vector<std::string> splitLines(std::string_view text) {
  std::vector<std::string> lines;
  std::string current;
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '\r' || text[i] == '\n') {
      lines.push_back(std::move(current));
      current.clear();
      // A "\r\n" pair ends one line, not two. Because of the final push, "a\nb\n" gives "a", "b"
      // and "", and an empty text gives one empty line.
      if (text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n') ++i;
    } else {
      current.push_back(text[i]);
    }
  }
  lines.push_back(std::move(current));
  return lines;
}

std::size_t columnCount(std::string_view utf8) {
  std::size_t count = 0;
  // Each step advances pos past one code point and counts it; how malformed bytes are stepped over
  // is decided by nextCodePoint.
  for (std::size_t pos = 0; pos < utf8.size(); ++count) runtime::nextCodePoint(utf8, pos);
  return count;
}

std::string_view takeColumns(std::string_view utf8, std::size_t count) {
  std::size_t pos = 0;
  for (std::size_t taken = 0; taken < count && pos < utf8.size(); ++taken)
    runtime::nextCodePoint(utf8, pos);
  // Returns at most count code points; a shorter text comes back whole.
  return utf8.substr(0, pos);
}

bool startsWithWord(std::string_view text, std::string_view word) {
  // Compares in any ASCII case over the word's length. Example: "Total: 120" starts with "total",
  // but "totalement" does not, because 'e' is a word character.
  if (text.size() < word.size() || lowerAscii(text.substr(0, word.size())) != lowerAscii(word)) {
    return false;
  }
  if (text.size() == word.size()) return true;
  const char next = text[word.size()];
  const bool wordChar = (next >= 'a' && next <= 'z') || (next >= 'A' && next <= 'Z') ||
                        (next >= '0' && next <= '9') || next == '_';
  return !wordChar;
}

std::string formatFixed2(double value) {
  if (std::isnan(value)) return "NaN";
  // Turns -0.0 into +0.0 so that it prints as "0.00".
  if (value == 0) value = 0;  // no "-0.00"
  const double magnitude = std::fabs(value);
  // printf rounds exact halves to even; the documents round them away from zero. An exact half at
  // the second decimal is a multiple of 1/8 with an odd numerator (x.125, x.375, ...), and those
  // are exact in binary, so they can be told apart without error.
  const double eighths = magnitude * 8;
  // Example: 2.125 gives eighths 17, which is odd, so cents is floor(212.5 + 0.5) = 213 and the
  // text is "2.13", where "%.2f" would give "2.12".
  if (magnitude < 1e15 && eighths == std::floor(eighths) && std::fmod(eighths, 2) == 1) {
    const double cents = std::floor(magnitude * 100 + 0.5);
    char buffer[64];
    std::snprintf(buffer, sizeof buffer, "%s%.0f.%02d", value < 0 ? "-" : "",
                  std::floor(cents / 100), static_cast<int>(std::fmod(cents, 100)));
    return buffer;
  }
  // 512 bytes are enough for "%.2f" of the largest doubles, which print over 300 digits.
  char buffer[512];
  std::snprintf(buffer, sizeof buffer, "%.2f", value);
  return buffer;
}

std::string formatAmount(double value, std::string_view currency) {
  std::string out = formatFixed2(value);
  out += ' ';
  out += currency;
  return out;
}

std::string formatLocalDate(runtime::Millis ms) {
  const runtime::LocalTime t = runtime::toLocal(ms);
  char buffer[32];
  // Day, month, year order, zero-padded.
  std::snprintf(buffer, sizeof buffer, "%02d/%02d/%04d", t.day, t.month, t.year);
  return buffer;
}

std::string formatLocalTime(runtime::Millis ms) {
  const runtime::LocalTime t = runtime::toLocal(ms);
  char buffer[32];
  std::snprintf(buffer, sizeof buffer, "%02d:%02d:%02d", t.hour, t.minute, t.second);
  return buffer;
}

}  // namespace velmora::printing
