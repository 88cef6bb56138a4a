/*
 * Decodes UTF-8 one code point at a time and trims Unicode white space by scanning the text with
 * that decoder.
 */
#include "host/core/utf8.hpp"

namespace velmora::host {

char32_t next_code_point(std::string_view s, std::size_t& pos) {
  const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(s[i]); };
  const unsigned char b0 = byte(pos);
  int extra;
  char32_t cp;
  if (b0 < 0x80) {
    ++pos;
    return b0;
  } else if (b0 >= 0xC2 && b0 <= 0xDF) {
    extra = 1;
    cp = b0 & 0x1F;
  } else if (b0 >= 0xE0 && b0 <= 0xEF) {
    extra = 2;
    cp = b0 & 0x0F;
  } else if (b0 >= 0xF0 && b0 <= 0xF4) {
    extra = 3;
    cp = b0 & 0x07;
  } else {
    ++pos;
    return 0xFFFD;
  }
  // The sequence spans pos through pos+extra, so that last index must be inside the text;
  // otherwise the sequence is cut short.
  if (pos + extra >= s.size()) {
    ++pos;
    return 0xFFFD;
  }
  for (int i = 1; i <= extra; ++i) {
    const unsigned char b = byte(pos + i);
    if ((b & 0xC0) != 0x80) {
      ++pos;
      return 0xFFFD;
    }
    // Example: E2 82 AC gives cp 0x2, then 0x82, then (0x82 << 6) | 0x2C = 0x20AC.
    cp = (cp << 6) | (b & 0x3F);
  }
  // The lead-byte ranges already rule out overlong two-byte forms. This catches E0 and F0
  // overlongs, surrogates, and F4 sequences above U+10FFFF.
  const bool overlong = (extra == 2 && cp < 0x800) || (extra == 3 && cp < 0x10000);
  if (overlong || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) {
    ++pos;
    return 0xFFFD;
  }
  pos += extra + 1;
  return cp;
}

bool is_unicode_white_space(char32_t c) {
  return (c >= 0x09 && c <= 0x0D) || c == 0x20 || c == 0x85 || c == 0xA0 || c == 0x1680 ||
         (c >= 0x2000 && c <= 0x200A) || c == 0x2028 || c == 0x2029 || c == 0x202F || c == 0x205F ||
         c == 0x3000;
}

std::string trim_unicode(std::string_view text) {
  std::size_t begin = 0;
  // end stays 0 until a non-space is seen, and begin is set only at the first one.
  std::size_t end = 0;  // one past the last non-space code point
  bool seen = false;
  std::size_t pos = 0;
  while (pos < text.size()) {
    const std::size_t start = pos;
    const char32_t c = next_code_point(text, pos);
    if (!is_unicode_white_space(c)) {
      if (!seen) begin = start;
      seen = true;
      end = pos;
    }
  }
  // Invalid bytes decode to U+FFFD, which is not white space, so they are kept inside the result.
  return seen ? std::string(text.substr(begin, end - begin)) : std::string();
}

}  // namespace velmora::host
