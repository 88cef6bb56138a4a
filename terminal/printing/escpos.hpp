#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace velmora::printing {

using Bytes = std::vector<std::uint8_t>;

// One fixed ESC/POS command of at most three bytes.
struct EscCommand {
  std::array<std::uint8_t, 3> data{};
  std::uint8_t size = 0;

  constexpr std::span<const std::uint8_t> bytes() const { return {data.data(), size}; }
};

// The only commands the documents send. No code page is ever selected: the printer reads the text
// bytes in its own default code page.
struct EscCommandTable {
  EscCommand INIT{{0x1B, 0x40}, 2};
  EscCommand ALIGN_LEFT{{0x1B, 0x61, 0x00}, 3};
  EscCommand ALIGN_CENTER{{0x1B, 0x61, 0x01}, 3};
  EscCommand ALIGN_RIGHT{{0x1B, 0x61, 0x02}, 3};
  EscCommand BOLD_ON{{0x1B, 0x45, 0x01}, 3};
  EscCommand BOLD_OFF{{0x1B, 0x45, 0x00}, 3};
  EscCommand DOUBLE_WIDTH_ON{{0x1D, 0x21, 0x10}, 3};
  EscCommand DOUBLE_WIDTH_OFF{{0x1D, 0x21, 0x00}, 3};
  EscCommand CUT_PAPER{{0x1D, 0x56, 0x00}, 3};
  EscCommand CUT_PAPER_PARTIAL{{0x1D, 0x56, 0x01}, 3};
  EscCommand FEED_LINE{{0x0A}, 1};

  static constexpr EscCommand FEED_LINES(std::uint8_t lines) { return {{0x1B, 0x64, lines}, 3}; }
};

inline constexpr EscCommandTable ESC_COMMANDS{};

// One byte per code point: ISO-8859-1 where the code point fits in a byte, "?" otherwise (Arabic,
// emoji, malformed UTF-8). No line end is added.
Bytes encodeText(std::string_view utf8);
void appendEncodedText(Bytes& out, std::string_view utf8);

// Longer ticket codes are cut rather than refused: a printer symbol never fails a ticket.
inline constexpr std::size_t kQrMaxDataBytes = 700;
inline constexpr int kQrDefaultModuleSize = 5;

// The QR symbol commands (model 2, error correction M) for the text, centred and followed by a
// line feed. The module size is floored and clamped to 3..8; a value that is not a number
// counts as the default.
Bytes buildEscPosQr(std::string_view text, double moduleSize = kQrDefaultModuleSize);

// The form the host's print command takes: two lower-case hexadecimal digits per byte.
std::string toHex(std::span<const std::uint8_t> bytes);

// Appends commands and text to one byte stream.
class EscPosStream {
 public:
  EscPosStream& command(const EscCommand& command);
  EscPosStream& text(std::string_view utf8);
  // The text followed by FEED_LINE.
  EscPosStream& line(std::string_view utf8);
  EscPosStream& append(std::span<const std::uint8_t> bytes);

  const Bytes& bytes() const& { return bytes_; }
  Bytes take() { return std::move(bytes_); }

 private:
  Bytes bytes_;
};

}  // namespace velmora::printing
