#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace velmora::testing {

// Reads an ESC/POS byte stream back the way a receipt printer would, so tests can assert a
// document by its printed lines and styles rather than by byte dumps. Text bytes are read as
// ISO-8859-1 and given back as UTF-8.

enum class Align { Left, Center, Right };

struct TextRun {
  std::string text;
  bool bold = false;
  int widthScale = 1;
  int heightScale = 1;
};

struct PrintedLine {
  std::string text;
  Align align = Align::Left;
  bool bold = false;         // every run of the line is bold
  bool doubleWidth = false;  // every run is (at least) double width
  bool doubleHeight = false;
  std::vector<TextRun> runs;
};

struct PrintedQr {
  std::string payload;
  int moduleSize = 0;
  int errorCorrection = 0;  // 48..51: L, M, Q, H
  int model = 0;            // 49 or 50
  std::size_t storedBytes = 0;
  Align align = Align::Left;
};

struct PrintedRaster {
  int mode = 0;
  int widthBytes = 0;
  int height = 0;
  std::vector<std::uint8_t> bitmap;  // widthBytes x height, MSB = leftmost dot
  Align align = Align::Left;

  int widthDots() const { return widthBytes * 8; }
  bool dot(int x, int y) const;
  std::size_t blackDots() const;
  // One string per row, '#' black and '.' white: small images in failure messages.
  std::vector<std::string> rows() const;
  std::string toPng() const;  // 8-bit grey PNG, black dots black
  bool writePng(const std::string& path) const;
};

struct PrintedCut {
  bool partial = false;
};

struct PrintedFeed {
  int lines = 0;  // ESC d n with nothing waiting to print
};

using PrintedElement = std::variant<PrintedLine, PrintedQr, PrintedRaster, PrintedCut, PrintedFeed>;

struct DecodedReceipt {
  std::vector<PrintedElement> elements;
  // Unknown commands, truncated commands, control bytes, alignment changed in mid-line, text left
  // unprinted at the end. A well-formed document has none.
  std::vector<std::string> problems;
  int resets = 0;  // ESC @

  std::vector<std::string> texts() const;  // the text of every printed line, empty ones included
  // Every element as one string: lines as their text, "[QR <payload>]", "[IMAGE <w>x<h>]",
  // "[CUT]", "[PARTIAL CUT]", "[FEED <n>]".
  std::vector<std::string> transcript() const;
  std::vector<PrintedLine> lines() const;
  std::vector<PrintedQr> qrs() const;
  std::vector<PrintedRaster> rasters() const;
  std::vector<PrintedCut> cuts() const;
  // The first printed line whose text starts with `prefix`.
  std::optional<PrintedLine> lineStartingWith(std::string_view prefix) const;
  // The stream cut into the pieces of paper it makes (a trailing piece without cut included
  // when it holds anything).
  std::vector<DecodedReceipt> pieces() const;
};

DecodedReceipt decodeEscPos(std::span<const std::uint8_t> bytes);

// A page that shows the decoded paper (text in columns, images, QR payloads) for a person to
// look at, e.g. through a headless browser screenshot.
std::string receiptPreviewHtml(const DecodedReceipt& receipt, int widthMm);

}  // namespace velmora::testing
