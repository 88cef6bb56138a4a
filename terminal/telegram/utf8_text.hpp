#pragma once

#include <cstddef>
#include <span>
#include <string>
#include <string_view>

#include "terminal/runtime/utf8.hpp"

namespace velmora::telegram {

// Texts reach Telegram as UTF-8 but are measured the way Telegram measures them: in UTF-16 code
// units (the conversions are the runtime's).
using runtime::appendUtf8;
using runtime::forEachUtf16Unit;
using runtime::isValidUtf8;
using runtime::nextCodePoint;
using runtime::repairUtf8;
using runtime::utf16Length;
using runtime::utf16Prefix;

// White space as the Telegram texts' original runtime knows it (space separators, tab, line
// breaks, no-break spaces, the byte-order mark): used for trimming and by the redaction patterns.
std::span<const char32_t> textSpaces();
bool isTextSpace(char32_t c);
std::string_view trimSpace(std::string_view validUtf8);

}  // namespace velmora::telegram
