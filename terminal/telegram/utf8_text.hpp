#pragma once

#include <cstddef>
#include <span>
#include <string>
#include <string_view>

namespace velmora::telegram {

// Texts reach Telegram as UTF-8 but are measured the way Telegram measures them: in UTF-16 code
// units. Every helper below except repairUtf8/isValidUtf8 expects valid UTF-8.

// Replaces each maximal invalid subpart (stray continuation bytes, overlong forms, encoded
// surrogates, code points above U+10FFFF, cut sequences) with U+FFFD; valid text is unchanged.
std::string repairUtf8(std::string_view text);
bool isValidUtf8(std::string_view text);

// Decodes the code point starting at pos and moves pos past it.
char32_t decodeUtf8(std::string_view validUtf8, std::size_t& pos);
void appendUtf8(std::string& out, char32_t codePoint);

std::size_t utf16Length(std::string_view validUtf8);

// The longest prefix of at most maxUnits UTF-16 code units that ends between two characters: a
// character that needs a surrogate pair is never split, it is left out whole.
std::string_view utf16Prefix(std::string_view validUtf8, std::size_t maxUnits);

// Calls f(unit) for every UTF-16 code unit of the text, in order.
template <typename F>
void forEachUtf16Unit(std::string_view validUtf8, F&& f) {
  std::size_t pos = 0;
  while (pos < validUtf8.size()) {
    const char32_t c = decodeUtf8(validUtf8, pos);
    if (c >= 0x10000) {
      const char32_t v = c - 0x10000;
      f(static_cast<char16_t>(0xD800 + (v >> 10)));
      f(static_cast<char16_t>(0xDC00 + (v & 0x3FF)));
    } else {
      f(static_cast<char16_t>(c));
    }
  }
}

// White space as the Telegram texts' original runtime knows it (space separators, tab, line
// breaks, no-break spaces, the byte-order mark): used for trimming and by the redaction patterns.
std::span<const char32_t> textSpaces();
bool isTextSpace(char32_t c);
std::string_view trimSpace(std::string_view validUtf8);

}  // namespace velmora::telegram
