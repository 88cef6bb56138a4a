/*
 * Decodes base64 text by walking it twice. The first pass counts the characters that are not white
 * space and decides how many trailing "=" are padding. The second pass feeds 6-bit values into a
 * small bit buffer and emits a byte each time 8 bits are ready. Any character outside the
 * alphabet, or a data length that cannot end a byte, gives nothing.
 */
#include "terminal/telegram/base64_input.hpp"

#include <array>

namespace velmora::telegram {
namespace {

constexpr signed char kSpace = -2;
constexpr signed char kInvalid = -1;

// Value of each byte: 0..63 for the alphabet, kSpace for ASCII white space, else kInvalid.
constexpr std::array<signed char, 256> makeTable() {
  std::array<signed char, 256> table{};
  for (auto& v : table) v = kInvalid;
  for (int i = 0; i < 26; ++i) {
    table['A' + i] = static_cast<signed char>(i);
    table['a' + i] = static_cast<signed char>(26 + i);
  }
  for (int i = 0; i < 10; ++i) table['0' + i] = static_cast<signed char>(52 + i);
  table['+'] = 62;
  table['/'] = 63;
  // White space gets its own marker so that both passes can skip it rather than reject it.
  for (const char c : {' ', '\t', '\n', '\f', '\r'}) table[static_cast<unsigned char>(c)] = kSpace;
  return table;
}

constexpr auto kTable = makeTable();

signed char valueOf(char c) {
  return kTable[static_cast<unsigned char>(c)];
}

}  // namespace

std::optional<std::string> decodeBase64Input(std::string_view text) {
  if (const auto comma = text.find(','); comma != std::string_view::npos) {
    text.remove_prefix(comma + 1);
  }
  // Length without white space decides whether trailing "=" are padding.
  std::size_t length = 0;
  for (const char c : text) length += valueOf(c) == kSpace ? 0 : 1;
  std::size_t padding = 0;
  // Padding counts only when the total length is a multiple of 4. Otherwise a trailing "=" stays
  // data, and the second pass rejects it as invalid.
  if (length % 4 == 0) {
    for (auto it = text.rbegin(); it != text.rend() && padding < 2; ++it) {
      if (valueOf(*it) == kSpace) continue;
      if (*it != '=') break;
      ++padding;
    }
  }
  const std::size_t dataLength = length - padding;
  // One leftover character carries only 6 bits, which cannot make a byte. For example, 9 data
  // characters give 9 % 4 = 1 and are refused, while 10 give 2 and are accepted.
  if (dataLength % 4 == 1) return std::nullopt;

  std::string out;
  out.reserve(dataLength / 4 * 3 + 2);
  unsigned buffer = 0;
  int bits = 0;
  std::size_t taken = 0;
  for (const char c : text) {
    // Stopping after dataLength characters keeps the padding "=" out of the loop. Those characters
    // would otherwise read as kInvalid.
    if (taken == dataLength) break;
    const signed char value = valueOf(c);
    if (value == kSpace) continue;
    if (value == kInvalid) return std::nullopt;
    ++taken;
    // Fewer than 8 bits are ever pending before the shift, so at most 14 are live; the 16-bit mask
    // drops older bits and keeps the value from growing.
    buffer = ((buffer << 6) | static_cast<unsigned>(value)) & 0xFFFFu;
    bits += 6;
    if (bits >= 8) {
      bits -= 8;
      out += static_cast<char>((buffer >> bits) & 0xFF);
    }
  }
  // Bits left over after the last full byte are discarded without being checked.
  return out;
}

}  // namespace velmora::telegram
