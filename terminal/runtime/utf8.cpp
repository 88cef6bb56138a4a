/*
 * Decodes, checks, repairs and measures UTF-8 text, with UTF-16 code units as the unit of length.
 * Strict validation (ruleFor, validSequenceAt) backs isValidUtf8 and repairUtf8, while
 * nextCodePoint decodes one code point at a time for toUtf16 and utf16Prefix and steps one byte
 * past anything it rejects.
 */
#include "terminal/runtime/utf8.hpp"

namespace velmora::runtime {
namespace {

// Bounds of the byte after a lead byte; the later continuation bytes are always 80..BF.
struct LeadRule {
  int continuations = -1;  // -1: not a lead byte
  unsigned char low = 0x80;
  unsigned char high = 0xBF;
};

// C0, C1 and F5..FF are never leads, and E0 and F0 narrow the second byte so overlong forms fail.
LeadRule ruleFor(unsigned char b) {
  if (b >= 0xC2 && b <= 0xDF) return {1, 0x80, 0xBF};
  if (b == 0xE0) return {2, 0xA0, 0xBF};
  if (b == 0xED) return {2, 0x80, 0x9F};  // no encoded surrogates
  if (b >= 0xE1 && b <= 0xEF) return {2, 0x80, 0xBF};
  if (b == 0xF0) return {3, 0x90, 0xBF};
  if (b >= 0xF1 && b <= 0xF3) return {3, 0x80, 0xBF};
  if (b == 0xF4) return {3, 0x80, 0x8F};  // nothing above U+10FFFF
  return {};
}

// Length of the valid sequence at pos, or 0 with `next` at the first byte that must be looked at
// again (the end of the maximal invalid subpart).
std::size_t validSequenceAt(std::string_view text, std::size_t pos, std::size_t& next) {
  // ASCII returns 1 without touching next; callers must pass pos below size.
  const auto b = static_cast<unsigned char>(text[pos]);
  if (b < 0x80) return 1;
  const LeadRule rule = ruleFor(b);
  next = pos + 1;
  if (rule.continuations < 0) return 0;
  for (int k = 0; k < rule.continuations; ++k) {
    if (next >= text.size()) return 0;
    const auto c = static_cast<unsigned char>(text[next]);
    const unsigned char low = k == 0 ? rule.low : 0x80;
    const unsigned char high = k == 0 ? rule.high : 0xBF;
    // Example E2 82 41: the 41 fails, so next points at it and E2 82 form one invalid subpart.
    if (c < low || c > high) return 0;
    ++next;
  }
  return next - pos;
}

}  // namespace

char32_t nextCodePoint(std::string_view s, std::size_t& pos) {
  const auto lead = static_cast<unsigned char>(s[pos]);
  if (lead < 0x80) {
    ++pos;
    return lead;
  }
  int extra = 0;
  char32_t cp = 0;
  char32_t minimum = 0;
  if ((lead & 0xE0) == 0xC0) {
    extra = 1;
    cp = lead & 0x1F;
    minimum = 0x80;
  } else if ((lead & 0xF0) == 0xE0) {
    extra = 2;
    cp = lead & 0x0F;
    minimum = 0x800;
  } else if ((lead & 0xF8) == 0xF0) {
    extra = 3;
    cp = lead & 0x07;
    minimum = 0x10000;
  } else {
    ++pos;
    return kReplacementCharacter;
  }
  // The last continuation byte sits at pos + extra, so that index must be below size; a lone C3 at
  // the end gives U+FFFD.
  if (pos + extra >= s.size()) {  // truncated sequence
    ++pos;
    return kReplacementCharacter;
  }
  for (int i = 1; i <= extra; ++i) {
    const auto next = static_cast<unsigned char>(s[pos + i]);
    // Each failure consumes only the lead byte, so E2 82 41 decodes to two U+FFFD and then "A".
    if ((next & 0xC0) != 0x80) {
      ++pos;
      return kReplacementCharacter;
    }
    cp = (cp << 6) | (next & 0x3F);
  }
  // minimum rejects overlong forms such as C0 80; surrogates and values above U+10FFFF also become
  // U+FFFD.
  if (cp < minimum || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) {
    ++pos;
    return kReplacementCharacter;
  }
  pos += extra + 1;
  return cp;
}

std::u16string toUtf16(std::string_view utf8) {
  std::u16string out;
  // No input byte yields more than one unit (a four-byte sequence gives two), so the byte count
  // bounds the size.
  out.reserve(utf8.size());
  for (std::size_t pos = 0; pos < utf8.size();) {
    char32_t cp = nextCodePoint(utf8, pos);
    if (cp < 0x10000) {
      out.push_back(static_cast<char16_t>(cp));
    } else {
      // Example U+1F600: 0xF600 splits into 0x3D and 0x200, giving D83D DE00.
      cp -= 0x10000;
      out.push_back(static_cast<char16_t>(0xD800 + (cp >> 10)));
      out.push_back(static_cast<char16_t>(0xDC00 + (cp & 0x3FF)));
    }
  }
  return out;
}

void appendUtf8(std::string& out, char32_t cp) {
  if (cp < 0x80) {
    out.push_back(static_cast<char>(cp));
  } else if (cp < 0x800) {
    // The byte count follows the thresholds; U+FFFD becomes EF BF BD.
    out.push_back(static_cast<char>(0xC0 | (cp >> 6)));
    out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
  } else if (cp < 0x10000) {
    out.push_back(static_cast<char>(0xE0 | (cp >> 12)));
    out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
  } else {
    out.push_back(static_cast<char>(0xF0 | (cp >> 18)));
    out.push_back(static_cast<char>(0x80 | ((cp >> 12) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
  }
}

std::string repairUtf8(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  std::size_t pos = 0;
  while (pos < text.size()) {
    std::size_t next = pos;
    const std::size_t length = validSequenceAt(text, pos, next);
    if (length > 0) {
      out.append(text.substr(pos, length));
      pos += length;
    } else {
      // Each maximal invalid subpart becomes one U+FFFD, unlike toUtf16, which emits one per byte
      // it rejects.
      appendUtf8(out, kReplacementCharacter);
      pos = next;
    }
  }
  return out;
}

bool isValidUtf8(std::string_view text) {
  std::size_t pos = 0;
  while (pos < text.size()) {
    if (static_cast<unsigned char>(text[pos]) < 0x80) {
      ++pos;
      continue;
    }
    std::size_t next = pos;
    const std::size_t length = validSequenceAt(text, pos, next);
    if (length == 0) return false;
    pos += length;
  }
  return true;
}

std::size_t utf16Length(std::string_view text) {
  std::size_t units = 0;
  for (const char ch : text) {
    const auto b = static_cast<unsigned char>(ch);
    if ((b & 0xC0) == 0x80) continue;  // continuation byte
    // Counts per lead byte without decoding, with F0 and above counting 2: C3 A9 F0 9F 98 80
    // counts 3.
    units += b >= 0xF0 ? 2 : 1;
  }
  return units;
}

std::string_view utf16Prefix(std::string_view text, std::size_t maxUnits) {
  std::size_t units = 0;
  std::size_t pos = 0;
  while (pos < text.size()) {
    std::size_t next = pos;
    const char32_t c = nextCodePoint(text, next);
    const std::size_t width = c >= 0x10000 ? 2 : 1;
    // Stops before a code point that would overflow, so a surrogate pair is never split: "a"
    // followed by U+1F600 with maxUnits 2 returns "a".
    if (units + width > maxUnits) break;
    units += width;
    pos = next;
  }
  return text.substr(0, pos);
}

}  // namespace velmora::runtime
