/*
 * Turns UTF-8 text into printer bytes and builds ESC/POS command sequences. appendEncodedText is
 * the one text path: encodeText, EscPosStream::text and buildEscPosQr all go through it.
 * EscPosStream gathers fixed commands, text and raw chunks into one buffer, which toHex can render
 * for the host.
 */
#include "terminal/printing/escpos.hpp"

#include <algorithm>
#include <cmath>

#include "terminal/runtime/utf8.hpp"

namespace velmora::printing {
namespace {

constexpr std::uint8_t kGs = 0x1D;

// For example, the body {49, 65, 50, 0} has four bytes, so pL is 4 and pH is 0.
void appendQrFunction(Bytes& out, std::initializer_list<std::uint8_t> body) {
  // GS ( k pL pH <body>, where pL pH count the body.
  out.insert(out.end(), {kGs, 0x28, 0x6B, static_cast<std::uint8_t>(body.size() & 0xFF),
                         static_cast<std::uint8_t>(body.size() >> 8)});
  out.insert(out.end(), body);
}

int clampModuleSize(double requested) {
  // Infinity and NaN both fall back to the default. Otherwise 2.7 floors to 2 and is raised to 3,
  // and 9.9 floors to 9 and is lowered to 8.
  if (!std::isfinite(requested)) return kQrDefaultModuleSize;
  return static_cast<int>(std::clamp(std::floor(requested), 3.0, 8.0));
}

}  // namespace

void appendEncodedText(Bytes& out, std::string_view utf8) {
  for (std::size_t pos = 0; pos < utf8.size();) {
    const char32_t cp = runtime::nextCodePoint(utf8, pos);
    out.push_back(cp <= 0xFF ? static_cast<std::uint8_t>(cp) : static_cast<std::uint8_t>('?'));
  }
}

Bytes encodeText(std::string_view utf8) {
  Bytes out;
  out.reserve(utf8.size());
  appendEncodedText(out, utf8);
  return out;
}

Bytes buildEscPosQr(std::string_view text, double moduleSize) {
  Bytes data = encodeText(text);
  // The data already holds one byte per code point, so the cut never splits a character.
  if (data.size() > kQrMaxDataBytes) data.resize(kQrMaxDataBytes);
  const auto size = static_cast<std::uint8_t>(clampModuleSize(moduleSize));
  // The three extra bytes are the 49, 80, 48 that come before the data. With 700 data bytes the
  // length is 703, which gives pL 0xBF and pH 0x02.
  const std::size_t storeLength = data.size() + 3;

  Bytes out;
  out.reserve(data.size() + 40);
  const auto align = ESC_COMMANDS.ALIGN_CENTER.bytes();
  out.insert(out.end(), align.begin(), align.end());
  appendQrFunction(out, {49, 65, 50, 0});  // model 2
  appendQrFunction(out, {49, 67, size});   // module size
  appendQrFunction(out, {49, 69, 49});     // error correction M
  out.insert(out.end(), {kGs, 0x28, 0x6B, static_cast<std::uint8_t>(storeLength & 0xFF),
                         static_cast<std::uint8_t>(storeLength >> 8), 49, 80, 48});
  out.insert(out.end(), data.begin(), data.end());
  appendQrFunction(out, {49, 81, 48});  // print the stored symbol
  out.push_back(ESC_COMMANDS.FEED_LINE.data[0]);
  return out;
}

std::string toHex(std::span<const std::uint8_t> bytes) {
  static constexpr char kDigits[] = "0123456789abcdef";
  std::string out;
  out.resize(bytes.size() * 2);
  for (std::size_t i = 0; i < bytes.size(); ++i) {
    // High nibble first: 0xA7 becomes "a7".
    out[2 * i] = kDigits[bytes[i] >> 4];
    out[2 * i + 1] = kDigits[bytes[i] & 0x0F];
  }
  return out;
}

EscPosStream& EscPosStream::command(const EscCommand& command) {
  return append(command.bytes());
}

EscPosStream& EscPosStream::text(std::string_view utf8) {
  appendEncodedText(bytes_, utf8);
  return *this;
}

EscPosStream& EscPosStream::line(std::string_view utf8) {
  text(utf8);
  return command(ESC_COMMANDS.FEED_LINE);
}

EscPosStream& EscPosStream::append(std::span<const std::uint8_t> bytes) {
  bytes_.insert(bytes_.end(), bytes.begin(), bytes.end());
  return *this;
}

}  // namespace velmora::printing
