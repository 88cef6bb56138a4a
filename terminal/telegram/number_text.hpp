#pragma once

#include <string>

namespace velmora::telegram {

// Numbers in the Telegram texts are written the way the texts' original runtime writes them, so
// that figures match the till's screens and older messages.

// Fixed decimals, rounding the exact binary value half away from zero (0.125 → "0.13",
// 1.005 → "1.00" because 1.005 is stored just below). A result that rounds to zero carries no
// minus sign.
std::string toFixed(double value, int decimals);

// The shortest text that reads back as the same number: 5 → "5", 2.5 → "2.5", 0.1 + 0.2 →
// "0.30000000000000004".
std::string formatNumber(double value);

// Nearest integer, halves rounded up (2.5 → 3, −2.5 → −2).
double roundHalfUp(double value);

}  // namespace velmora::telegram
