#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace velmora::runtime {

// Texts travel as UTF-8 everywhere in the terminal. Printers and ticket signatures see them as
// code points, Telegram and the screens count UTF-16 code units: the conversions live here once.

inline constexpr char32_t kReplacementCharacter = 0xFFFD;

// Decodes one code point at `pos` and advances it. A malformed or truncated sequence yields
// U+FFFD and consumes one byte, so decoding never stops on bad input.
char32_t nextCodePoint(std::string_view utf8, std::size_t& pos);
void appendUtf8(std::string& out, char32_t codePoint);

// Replaces each maximal invalid subpart (stray continuation bytes, overlong forms, encoded
// surrogates, code points above U+10FFFF, cut sequences) with U+FFFD; valid text is unchanged.
std::string repairUtf8(std::string_view text);
bool isValidUtf8(std::string_view text);

std::u16string toUtf16(std::string_view utf8);

std::size_t utf16Length(std::string_view validUtf8);

// The longest prefix of at most maxUnits UTF-16 code units that ends between two characters: a
// character that needs a surrogate pair is never split, it is left out whole.
std::string_view utf16Prefix(std::string_view validUtf8, std::size_t maxUnits);

// Calls f(unit) for every UTF-16 code unit of the text, in order.
template <typename F>
void forEachUtf16Unit(std::string_view validUtf8, F&& f) {
  std::size_t pos = 0;
  while (pos < validUtf8.size()) {
    const char32_t c = nextCodePoint(validUtf8, pos);
    if (c >= 0x10000) {
      const char32_t v = c - 0x10000;
      f(static_cast<char16_t>(0xD800 + (v >> 10)));
      f(static_cast<char16_t>(0xDC00 + (v & 0x3FF)));
    } else {
      f(static_cast<char16_t>(c));
    }
  }
}

}  // namespace velmora::runtime
