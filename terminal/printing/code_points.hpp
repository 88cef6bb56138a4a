#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace velmora::printing {

// Texts reach the documents as UTF-8. Printers and the ticket signature see them as Unicode code
// points and UTF-16 code units (the units the screens' strings are made of), so the conversions
// live here once.

inline constexpr char32_t kReplacementCharacter = 0xFFFD;

// Decodes one code point at `pos` and advances it. A malformed or truncated sequence yields
// U+FFFD and consumes one byte, so decoding never stops on bad input.
char32_t nextCodePoint(std::string_view utf8, std::size_t& pos);

std::u32string toCodePoints(std::string_view utf8);
std::u16string toUtf16(std::string_view utf8);
void appendUtf8(std::string& out, char32_t cp);
// Bytes read as ISO-8859-1 (each byte is the code point of the same value), written as UTF-8.
std::string latin1ToUtf8(std::string_view latin1);

}  // namespace velmora::printing
