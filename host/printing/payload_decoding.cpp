/*
 * Turns text payloads into bytes: hexadecimal ESC/POS text reports a failure as a message, while
 * strict base64 only says whether it decoded. Both walk the input in fixed steps, two characters a
 * byte or four characters three bytes, and refuse on the first character outside their alphabet.
 */
#include "host/printing/payload_decoding.hpp"

#include "host/core/utf8.hpp"

namespace velmora::host {
namespace {

int hex_value(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

int base64_value(char c) {
  if (c >= 'A' && c <= 'Z') return c - 'A';
  if (c >= 'a' && c <= 'z') return c - 'a' + 26;
  if (c >= '0' && c <= '9') return c - '0' + 52;
  if (c == '+') return 62;
  if (c == '/') return 63;
  return -1;
}

}  // namespace

Outcome<std::string> decode_escpos_hex(std::string_view text) {
  const std::string hex = trim_unicode(text);
  // Checked after trimming, so "1B4" fails here while " 1b40 " decodes to the two bytes 0x1B and
  // 0x40.
  if (hex.size() % 2 != 0) {
    return Outcome<std::string>::failure("RAW ESC/POS hex payload has invalid length.");
  }
  std::string bytes;
  bytes.reserve(hex.size() / 2);
  for (std::size_t i = 0; i < hex.size(); i += 2) {
    const int high = hex_value(hex[i]);
    const int low = hex_value(hex[i + 1]);
    if (high < 0 || low < 0) {
      return Outcome<std::string>::failure("RAW ESC/POS payload has invalid hex characters.");
    }
    // The first digit fills the high four bits: 'A' then '5' gives 10 << 4 | 5 = 0xA5.
    bytes.push_back(static_cast<char>((high << 4) | low));
  }
  return Outcome<std::string>::success(std::move(bytes));
}

std::optional<std::string> decode_base64_strict(std::string_view text) {
  if (text.size() % 4 != 0) return std::nullopt;
  std::string out;
  out.reserve(text.size() / 4 * 3);
  for (std::size_t i = 0; i < text.size(); i += 4) {
    const bool last = i + 4 == text.size();
    // Padding may only end the last quantum: "xx==" or "xxx=".
    int padding = 0;
    if (last && text[i + 3] == '=') padding = text[i + 2] == '=' ? 2 : 1;
    int v[4] = {0, 0, 0, 0};
    for (int k = 0; k < 4 - padding; ++k) {
      v[k] = base64_value(text[i + k]);
      if (v[k] < 0) return std::nullopt;
    }
    // Four six-bit values pack into 24 bits: "TWE=" gives 19, 22, 4 and a zero, so 0x4D6100, which
    // yields the bytes 0x4D and 0x61 and leaves the zero low byte that one pad requires.
    const unsigned quantum = (static_cast<unsigned>(v[0]) << 18) |
                             (static_cast<unsigned>(v[1]) << 12) |
                             (static_cast<unsigned>(v[2]) << 6) | static_cast<unsigned>(v[3]);
    out.push_back(static_cast<char>((quantum >> 16) & 0xFF));
    if (padding == 2) {
      if ((quantum & 0xFFFF) != 0) return std::nullopt;  // bits that no byte carries
    } else {
      out.push_back(static_cast<char>((quantum >> 8) & 0xFF));
      if (padding == 1) {
        if ((quantum & 0xFF) != 0) return std::nullopt;
      } else {
        out.push_back(static_cast<char>(quantum & 0xFF));
      }
    }
  }
  return out;
}

}  // namespace velmora::host
