/*
 * Keeps the table of white-space code points and trims a UTF-8 view by walking it one code point
 * at a time with the runtime's decoder. A text made only of spaces trims to an empty view at its
 * end.
 */
#include "terminal/telegram/utf8_text.hpp"

#include <array>

namespace velmora::telegram {
namespace {

constexpr std::array<char32_t, 25> kTextSpaces = {
    0x09,   0x0A,   0x0B,   0x0C,   0x0D,   0x20,   0xA0,   0x1680, 0x2000,
    0x2001, 0x2002, 0x2003, 0x2004, 0x2005, 0x2006, 0x2007, 0x2008, 0x2009,
    0x200A, 0x2028, 0x2029, 0x202F, 0x205F, 0x3000, 0xFEFF};

}  // namespace

std::span<const char32_t> textSpaces() {
  return kTextSpaces;
}

// A linear scan of the 25 entries.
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
    if (!isTextSpace(nextCodePoint(text, next))) break;
    begin = next;
  }
  std::size_t end = begin;
  std::size_t pos = begin;
  while (pos < text.size()) {
    std::size_t next = pos;
    // `end` moves only past a non-space code point, so inner spaces stay and trailing ones drop: "
    // a b " gives begin 1, end 4, and "a b".
    if (!isTextSpace(nextCodePoint(text, next))) end = next;
    pos = next;
  }
  return text.substr(begin, end - begin);
}

}  // namespace velmora::telegram
