#include "terminal/telegram/utf8_text.hpp"

#include <array>

namespace velmora::telegram {
namespace {

constexpr char32_t kReplacement = 0xFFFD;

// Bounds of the byte after a lead byte; the later continuation bytes are always 80..BF.
struct LeadRule {
  int continuations = -1;  // -1: not a lead byte
  unsigned char low = 0x80;
  unsigned char high = 0xBF;
};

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
    if (c < low || c > high) return 0;
    ++next;
  }
  return next - pos;
}

constexpr std::array<char32_t, 25> kTextSpaces = {
    0x09,   0x0A,   0x0B,   0x0C,   0x0D,   0x20,   0xA0,   0x1680, 0x2000,
    0x2001, 0x2002, 0x2003, 0x2004, 0x2005, 0x2006, 0x2007, 0x2008, 0x2009,
    0x200A, 0x2028, 0x2029, 0x202F, 0x205F, 0x3000, 0xFEFF};

}  // namespace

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
      appendUtf8(out, kReplacement);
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

char32_t decodeUtf8(std::string_view text, std::size_t& pos) {
  const auto b = static_cast<unsigned char>(text[pos]);
  int continuations = 0;
  char32_t c = b;
  if (b >= 0xF0) {
    continuations = 3;
    c = b & 0x07;
  } else if (b >= 0xE0) {
    continuations = 2;
    c = b & 0x0F;
  } else if (b >= 0xC0) {
    continuations = 1;
    c = b & 0x1F;
  }
  ++pos;
  for (int k = 0; k < continuations && pos < text.size(); ++k, ++pos) {
    c = (c << 6) | (static_cast<unsigned char>(text[pos]) & 0x3F);
  }
  return c;
}

void appendUtf8(std::string& out, char32_t c) {
  if (c < 0x80) {
    out.push_back(static_cast<char>(c));
  } else if (c < 0x800) {
    out.push_back(static_cast<char>(0xC0 | (c >> 6)));
    out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
  } else if (c < 0x10000) {
    out.push_back(static_cast<char>(0xE0 | (c >> 12)));
    out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
  } else {
    out.push_back(static_cast<char>(0xF0 | (c >> 18)));
    out.push_back(static_cast<char>(0x80 | ((c >> 12) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
  }
}

std::size_t utf16Length(std::string_view text) {
  std::size_t units = 0;
  for (const char ch : text) {
    const auto b = static_cast<unsigned char>(ch);
    if ((b & 0xC0) == 0x80) continue;  // continuation byte
    units += b >= 0xF0 ? 2 : 1;
  }
  return units;
}

std::string_view utf16Prefix(std::string_view text, std::size_t maxUnits) {
  std::size_t units = 0;
  std::size_t pos = 0;
  while (pos < text.size()) {
    std::size_t next = pos;
    const char32_t c = decodeUtf8(text, next);
    const std::size_t width = c >= 0x10000 ? 2 : 1;
    if (units + width > maxUnits) break;
    units += width;
    pos = next;
  }
  return text.substr(0, pos);
}

std::span<const char32_t> textSpaces() {
  return kTextSpaces;
}

bool isTextSpace(char32_t c) {
  for (const char32_t s : kTextSpaces) {
    if (s == c) return true;
  }
  return false;
}

std::string_view trimSpace(std::string_view text) {
  std::size_t begin = 0;
  while (begin < text.size()) {
    std::size_t next = begin;
    if (!isTextSpace(decodeUtf8(text, next))) break;
    begin = next;
  }
  std::size_t end = begin;
  std::size_t pos = begin;
  while (pos < text.size()) {
    std::size_t next = pos;
    if (!isTextSpace(decodeUtf8(text, next))) end = next;
    pos = next;
  }
  return text.substr(begin, end - begin);
}

}  // namespace velmora::telegram
