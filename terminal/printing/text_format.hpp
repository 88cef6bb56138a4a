#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "terminal/runtime/clock.hpp"
#include "terminal/runtime/html_escape.hpp"

namespace velmora::printing {

// Small text rules shared by the documents: trimming, case, amounts, dates, HTML escaping.

bool isWhitespace(char c);
std::string_view trimWhitespace(std::string_view text);
std::string lowerAscii(std::string_view text);
std::string upperAscii(std::string_view text);
// Runs of white space become one space; the ends are trimmed.
std::string collapseWhitespace(std::string_view text);
// Splits at "\n", "\r\n" and "\r".
std::vector<std::string> splitLines(std::string_view text);
// Printed width of a UTF-8 text: one column per code point.
std::size_t columnCount(std::string_view utf8);
// The first `count` code points (as UTF-8) and the rest.
std::string_view takeColumns(std::string_view utf8, std::size_t count);
// True when `text` starts with `word` (ASCII, any case) followed by the end of the text or a
// character that is not a letter, digit or underscore.
bool startsWithWord(std::string_view text, std::string_view word);

// The number with exactly two decimals and "." as the decimal point; halves round away from zero.
std::string formatFixed2(double value);
// "12.50 DH".
std::string formatAmount(double value, std::string_view currency);

// Local date "15/01/2025" and time "00:30:00" (24 hours), in the process's time zone.
std::string formatLocalDate(runtime::Millis ms);
std::string formatLocalTime(runtime::Millis ms);

// Safe in element text and in quoted attributes.
using runtime::escapeHtml;

}  // namespace velmora::printing
