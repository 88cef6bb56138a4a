#pragma once

#include <string>
#include <string_view>

namespace velmora::testing {

// Bytes as the hexadecimal text the till sends for raw tickets, two digits a byte.
inline std::string hexText(std::string_view bytes, bool upperCase = false) {
  const char* digits = upperCase ? "0123456789ABCDEF" : "0123456789abcdef";
  std::string out;
  out.reserve(bytes.size() * 2);
  for (const char c : bytes) {
    const auto byte = static_cast<unsigned char>(c);
    out += digits[byte >> 4];
    out += digits[byte & 15];
  }
  return out;
}

}  // namespace velmora::testing
