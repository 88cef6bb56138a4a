/*
 * Decodes an ESC/POS byte stream into a DecodedReceipt and renders the result for tests and
 * people. A private Decoder walks the bytes once with a cursor, keeping printer state (alignment,
 * bold, scales, QR settings) and a list of pending text runs that LF, ESC d or GS V turn into a
 * PrintedLine. QR, raster, cut and feed elements are appended in stream order, and anything it
 * can't read becomes a problem string rather than an exception. The DecodedReceipt accessors
 * filter or split that element list, PrintedRaster turns its bitmap into rows or a grey PNG
 * through libpng, and receiptPreviewHtml lays the elements out as an HTML page.
 */
#include "tests/support/escpos_decoder.hpp"

#include "tests/support/png_fixture.hpp"

#include <png.h>

#include <cstring>
#include <fstream>
#include <memory>

namespace velmora::testing {
namespace {

constexpr std::uint8_t kLf = 0x0A;
constexpr std::uint8_t kEsc = 0x1B;
constexpr std::uint8_t kGs = 0x1D;

// Maps one ISO-8859-1 byte to UTF-8: bytes below 0x80 stay as they are, others become two bytes,
// e.g. 0xE9 gives 0xC3 0xA9.
void appendLatin1(std::string& out, std::uint8_t byte) {
  if (byte < 0x80) {
    out.push_back(static_cast<char>(byte));
  } else {
    out.push_back(static_cast<char>(0xC0 | (byte >> 6)));
    out.push_back(static_cast<char>(0x80 | (byte & 0x3F)));
  }
}

// Two uppercase hex digits for problem messages, e.g. 0x1B gives "1B".
std::string hexByte(std::uint8_t b) {
  static constexpr char kDigits[] = "0123456789ABCDEF";
  return std::string{kDigits[b >> 4], kDigits[b & 15]};
}

class Decoder {
 public:
  explicit Decoder(std::span<const std::uint8_t> bytes) : in_(bytes) {}

  // Each step either advances pos_ by at least one byte or, through need(), jumps to the end, so
  // this loop always ends.
  DecodedReceipt run() {
    while (pos_ < in_.size()) step();
    if (!pending_.empty()) problem("text left unprinted at the end");
    return std::move(out_);
  }

 private:
  // The offset is pos_ at the moment of the call, usually the command's first byte; the GS ( k
  // checks made after the body is consumed report the offset just past it.
  void problem(const std::string& what) {
    out_.problems.push_back("at byte " + std::to_string(pos_) + ": " + what);
  }

  // Checks that count bytes remain from pos_; on a short stream it records the problem and moves
  // pos_ to the end so run() stops instead of reading past in_, e.g. ESC as the last byte fails
  // need(2).
  bool need(std::size_t count, const char* what) {
    if (pos_ + count <= in_.size()) return true;
    problem(std::string("truncated ") + what);
    pos_ = in_.size();
    return false;
  }

  // No bounds check here; every caller has already passed need() for the offsets it reads.
  std::uint8_t at(std::size_t offset) const { return in_[pos_ + offset]; }

  // Restores the same values the fields start with, so after ESC @ the decoder behaves like a
  // fresh one, stored QR data included.
  void reset() {
    align_ = Align::Left;
    bold_ = false;
    widthScale_ = 1;
    heightScale_ = 1;
    qrData_.clear();
    qrSize_ = 3;
    qrEc_ = 48;
    qrModel_ = 50;
  }

  // Consecutive bytes with the same bold and scales share one TextRun; a style change opens a new
  // run. The line's alignment is latched when its first run opens, so a later ESC a does not move
  // text already waiting.
  void addText(std::uint8_t byte) {
    if (pending_.empty() || pending_.back().bold != bold_ ||
        pending_.back().widthScale != widthScale_ || pending_.back().heightScale != heightScale_) {
      if (pending_.empty()) lineAlign_ = align_;
      pending_.push_back({"", bold_, widthScale_, heightScale_});
    }
    appendLatin1(pending_.back().text, byte);
  }

  // A bare LF takes alignment and styles from the current state; otherwise each flag holds only
  // when every run has it, e.g. a bold label run followed by a plain value run gives bold false.
  void printLine() {
    PrintedLine line;
    line.align = pending_.empty() ? align_ : lineAlign_;
    line.runs = std::move(pending_);
    // A moved-from vector is only valid but unspecified, so clear() guarantees the next line
    // starts empty.
    pending_.clear();
    if (line.runs.empty()) {
      line.bold = bold_;
      line.doubleWidth = widthScale_ >= 2;
      line.doubleHeight = heightScale_ >= 2;
    } else {
      line.bold = line.doubleWidth = line.doubleHeight = true;
      for (const TextRun& run : line.runs) {
        line.text += run.text;
        line.bold = line.bold && run.bold;
        line.doubleWidth = line.doubleWidth && run.widthScale >= 2;
        line.doubleHeight = line.doubleHeight && run.heightScale >= 2;
      }
    }
    out_.elements.push_back(std::move(line));
  }

  // Bytes below 0x20 other than LF, ESC and GS are reported and skipped; everything from 0x20 up,
  // high bytes included, is text.
  void step() {
    const std::uint8_t b = in_[pos_];
    if (b == kLf) {
      printLine();
      ++pos_;
    } else if (b == kEsc) {
      escape();
    } else if (b == kGs) {
      group();
    } else if (b < 0x20) {
      problem("control byte " + hexByte(b));
      ++pos_;
    } else {
      addText(b);
      ++pos_;
    }
  }

  void escape() {
    if (!need(2, "ESC command")) return;
    const std::uint8_t command = at(1);
    switch (command) {
      // Pending text is discarded, not printed, and the reset is counted.
      case '@':
        if (!pending_.empty()) problem("ESC @ discards unprinted text");
        pending_.clear();
        reset();
        ++out_.resets;
        pos_ += 2;
        return;
      case 'a': {
        if (!need(3, "ESC a")) return;
        const std::uint8_t n = at(2);
        if (!pending_.empty()) problem("alignment changed in mid-line");
        // Both the binary and the ASCII digit form are accepted, e.g. 0x01 and '1' both centre; an
        // unknown value leaves the alignment unchanged.
        if (n == 0 || n == '0')
          align_ = Align::Left;
        else if (n == 1 || n == '1')
          align_ = Align::Center;
        else if (n == 2 || n == '2')
          align_ = Align::Right;
        else
          problem("ESC a with " + hexByte(n));
        pos_ += 3;
        return;
      }
      case 'E':
        if (!need(3, "ESC E")) return;
        // Only the lowest bit of n matters, so 0x01 and '1' both turn bold on and '0' turns it
        // off.
        bold_ = (at(2) & 1) != 0;
        pos_ += 3;
        return;
      case 'd': {
        if (!need(3, "ESC d")) return;
        int lines = at(2);
        // Printing the waiting text uses up one of the n lines, so only the rest becomes a
        // PrintedFeed: text then ESC d 3 gives the line plus FEED 2, while ESC d 1 or ESC d 0
        // after text gives the line alone.
        if (!pending_.empty()) {
          printLine();
          --lines;
        }
        if (lines > 0) out_.elements.push_back(PrintedFeed{lines});
        pos_ += 3;
        return;
      }
      default:
        // Only the two command bytes are skipped; any parameters that follow are then read as text
        // or commands.
        problem("unknown command ESC " + hexByte(command));
        pos_ += 2;
    }
  }

  void group() {
    if (!need(2, "GS command")) return;
    const std::uint8_t command = at(1);
    switch (command) {
      case '!':
        if (!need(3, "GS !")) return;
        // High nibble sets width and low nibble height, each from its low three bits plus one,
        // e.g. 0x11 gives 2 by 2 and 0x10 gives width 2, height 1.
        widthScale_ = ((at(2) >> 4) & 7) + 1;
        heightScale_ = (at(2) & 7) + 1;
        pos_ += 3;
        return;
      case 'V': {
        if (!need(3, "GS V")) return;
        const std::uint8_t m = at(2);
        // Waiting text is printed first so it lands on the piece before the cut; m of 1 or '1'
        // means partial, anything else full.
        if (!pending_.empty()) printLine();
        out_.elements.push_back(PrintedCut{m == 1 || m == '1'});
        pos_ += 3;
        return;
      }
      case 'v':
        raster();
        return;
      case '(':
        if (!need(3, "GS (")) return;
        if (at(2) == 'k') {
          symbol();
          return;
        }
        problem("unknown command GS ( " + hexByte(at(2)));
        pos_ += 3;
        return;
      default:
        problem("unknown command GS " + hexByte(command));
        pos_ += 2;
    }
  }

  void raster() {
    // GS v 0 m xL xH yL yH is followed by widthBytes times height bitmap bytes, e.g. xL 48, yL 100
    // gives a 384-dot wide image of 4800 bytes.
    if (!need(8, "GS v 0 header")) return;
    if (at(2) != '0') {
      problem("GS v with " + hexByte(at(2)));
      pos_ += 3;
      return;
    }
    PrintedRaster image;
    image.mode = at(3);
    image.widthBytes = at(4) | (at(5) << 8);
    image.height = at(6) | (at(7) << 8);
    const std::size_t size = static_cast<std::size_t>(image.widthBytes) * image.height;
    if (!need(8 + size, "GS v 0 bitmap")) return;
    // Text waiting in mid-line is reported but kept, so it prints after the image on the next LF.
    if (!pending_.empty()) problem("image in mid-line");
    image.bitmap.assign(in_.begin() + pos_ + 8, in_.begin() + pos_ + 8 + size);
    image.align = align_;
    out_.elements.push_back(std::move(image));
    pos_ += 8 + size;
  }

  void symbol() {
    if (!need(7, "GS ( k")) return;
    // The little-endian length counts cn, fn and the parameters, so the parameters are length
    // minus two bytes from offset 7; e.g. storing "AB" has length 5: cn, fn, 48, 'A', 'B'.
    const std::size_t length = at(3) | (at(4) << 8);
    if (length < 2) {
      problem("GS ( k shorter than its function");
      pos_ += 5;
      return;
    }
    if (!need(5 + length, "GS ( k body")) return;
    const std::uint8_t cn = at(5);
    const std::uint8_t fn = at(6);
    const std::span<const std::uint8_t> params = in_.subspan(pos_ + 7, length - 2);
    // The command is consumed before cn and fn are checked, so an unsupported symbol type or
    // function skips its whole body.
    pos_ += 5 + length;
    if (cn != 49) {
      problem("symbol type " + hexByte(cn) + " is not QR");
      return;
    }
    switch (fn) {
      case 65:
        if (params.size() == 2)
          qrModel_ = params[0];
        else
          problem("QR model with " + std::to_string(params.size()) + " parameters");
        return;
      case 67:
        if (params.size() == 1)
          qrSize_ = params[0];
        else
          problem("QR size with " + std::to_string(params.size()) + " parameters");
        return;
      case 69:
        if (params.size() == 1)
          qrEc_ = params[0];
        else
          problem("QR error correction with " + std::to_string(params.size()) + " parameters");
        return;
      case 80:
        // The first parameter must be 48; the rest replaces any earlier stored data, which stays
        // for later prints until ESC @.
        if (params.empty() || params[0] != 48) {
          problem("QR store without m = 48");
          return;
        }
        qrData_.assign(params.begin() + 1, params.end());
        return;
      // The symbol is built from whatever data and settings are current, so a print with nothing
      // stored gives an empty payload with storedBytes 0; a bad m is recorded but the symbol is
      // still emitted.
      case 81: {
        if (params.size() != 1 || params[0] != 48) problem("QR print without m = 48");
        if (!pending_.empty()) problem("QR symbol in mid-line");
        PrintedQr qr;
        for (std::uint8_t byte : qrData_) appendLatin1(qr.payload, byte);
        qr.storedBytes = qrData_.size();
        qr.moduleSize = qrSize_;
        qr.errorCorrection = qrEc_;
        qr.model = qrModel_;
        qr.align = align_;
        out_.elements.push_back(std::move(qr));
        return;
      }
      default:
        problem("unknown QR function " + std::to_string(fn));
    }
  }

  std::span<const std::uint8_t> in_;
  std::size_t pos_ = 0;
  DecodedReceipt out_;
  // Runs of the line not yet ended by LF, ESC d or GS V.
  std::vector<TextRun> pending_;
  // Alignment latched when the pending line's first run opened; align_ is the current setting used
  // for new lines, images and QR symbols.
  Align lineAlign_ = Align::Left;
  Align align_ = Align::Left;
  bool bold_ = false;
  int widthScale_ = 1;
  int heightScale_ = 1;
  std::vector<std::uint8_t> qrData_;
  int qrSize_ = 3;
  int qrEc_ = 48;
  int qrModel_ = 50;
};

// Copies the elements of one variant alternative, keeping stream order.
template <class T>
std::vector<T> collect(const DecodedReceipt& receipt) {
  std::vector<T> out;
  for (const PrintedElement& element : receipt.elements) {
    if (const T* item = std::get_if<T>(&element)) out.push_back(*item);
  }
  return out;
}

// Escapes the characters that matter in element text and double-quoted attribute values.
std::string escape(std::string_view text) {
  std::string out;
  for (char c : text) {
    if (c == '&')
      out += "&amp;";
    else if (c == '<')
      out += "&lt;";
    else if (c == '>')
      out += "&gt;";
    else if (c == '"')
      out += "&quot;";
    else
      out.push_back(c);
  }
  return out;
}

const char* alignName(Align align) {
  return align == Align::Center ? "center" : align == Align::Right ? "right" : "left";
}

}  // namespace

bool PrintedRaster::dot(int x, int y) const {
  if (x < 0 || y < 0 || x >= widthDots() || y >= height) return false;
  // MSB is the leftmost dot, e.g. x = 10 reads byte y * widthBytes + 1 with mask 0x20.
  return (bitmap[static_cast<std::size_t>(y) * widthBytes + x / 8] & (0x80 >> (x % 8))) != 0;
}

std::size_t PrintedRaster::blackDots() const {
  std::size_t count = 0;
  for (std::uint8_t byte : bitmap) count += static_cast<std::size_t>(__builtin_popcount(byte));
  return count;
}

std::vector<std::string> PrintedRaster::rows() const {
  std::vector<std::string> out;
  for (int y = 0; y < height; ++y) {
    std::string row;
    for (int x = 0; x < widthDots(); ++x) row.push_back(dot(x, y) ? '#' : '.');
    out.push_back(std::move(row));
  }
  return out;
}

// Builds an 8-bit grey buffer (black dot 0, white 255) and calls the libpng simplified writer
// twice: first with no buffer to learn the size, then to fill the string. An empty image or a
// libpng failure gives an empty string.
std::string PrintedRaster::toPng() const {
  if (widthBytes == 0 || height == 0) return {};
  std::vector<std::uint8_t> grey(static_cast<std::size_t>(widthDots()) * height);
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < widthDots(); ++x)
      grey[static_cast<std::size_t>(y) * widthDots() + x] = dot(x, y) ? 0 : 255;
  }
  png_image image;
  std::memset(&image, 0, sizeof image);
  image.version = PNG_IMAGE_VERSION;
  image.width = static_cast<png_uint_32>(widthDots());
  image.height = static_cast<png_uint_32>(height);
  image.format = PNG_FORMAT_GRAY;
  png_alloc_size_t size = 0;
  if (!png_image_write_to_memory(&image, nullptr, &size, 0, grey.data(), 0, nullptr)) return {};
  std::string png(size, '\0');
  if (!png_image_write_to_memory(&image, png.data(), &size, 0, grey.data(), 0, nullptr)) return {};
  png.resize(size);
  return png;
}

bool PrintedRaster::writePng(const std::string& path) const {
  const std::string png = toPng();
  // An empty PNG means nothing to write, so the file is not created.
  if (png.empty()) return false;
  std::ofstream file(path, std::ios::binary);
  file.write(png.data(), static_cast<std::streamsize>(png.size()));
  return static_cast<bool>(file);
}

std::vector<std::string> DecodedReceipt::texts() const {
  std::vector<std::string> out;
  for (const PrintedLine& line : lines()) out.push_back(line.text);
  return out;
}

std::vector<std::string> DecodedReceipt::transcript() const {
  std::vector<std::string> out;
  for (const PrintedElement& element : elements) {
    if (const auto* line = std::get_if<PrintedLine>(&element)) {
      out.push_back(line->text);
    } else if (const auto* qr = std::get_if<PrintedQr>(&element)) {
      out.push_back("[QR " + qr->payload + "]");
    } else if (const auto* image = std::get_if<PrintedRaster>(&element)) {
      out.push_back("[IMAGE " + std::to_string(image->widthDots()) + "x" +
                    std::to_string(image->height) + "]");
    } else if (const auto* cut = std::get_if<PrintedCut>(&element)) {
      out.push_back(cut->partial ? "[PARTIAL CUT]" : "[CUT]");
    } else if (const auto* feed = std::get_if<PrintedFeed>(&element)) {
      out.push_back("[FEED " + std::to_string(feed->lines) + "]");
    }
  }
  return out;
}

std::vector<PrintedLine> DecodedReceipt::lines() const {
  return collect<PrintedLine>(*this);
}
std::vector<PrintedQr> DecodedReceipt::qrs() const {
  return collect<PrintedQr>(*this);
}
std::vector<PrintedRaster> DecodedReceipt::rasters() const {
  return collect<PrintedRaster>(*this);
}
std::vector<PrintedCut> DecodedReceipt::cuts() const {
  return collect<PrintedCut>(*this);
}

std::optional<PrintedLine> DecodedReceipt::lineStartingWith(std::string_view prefix) const {
  for (const PrintedLine& line : lines()) {
    // rfind at position 0 is a starts-with test; an empty prefix matches the first line.
    if (line.text.rfind(prefix, 0) == 0) return line;
  }
  return std::nullopt;
}

// Each cut ends a piece and stays in it: line, cut, line gives two pieces, line, cut gives one,
// and an empty receipt gives none. Problems and resets are not copied into the pieces.
std::vector<DecodedReceipt> DecodedReceipt::pieces() const {
  std::vector<DecodedReceipt> out(1);
  for (const PrintedElement& element : elements) {
    out.back().elements.push_back(element);
    if (std::holds_alternative<PrintedCut>(element)) out.emplace_back();
  }
  if (out.back().elements.empty()) out.pop_back();
  return out;
}

DecodedReceipt decodeEscPos(std::span<const std::uint8_t> bytes) {
  return Decoder(bytes).run();
}

std::string receiptPreviewHtml(const DecodedReceipt& receipt, int widthMm) {
  // 58 mm paper is drawn 384 dots wide and any other width 576, with 12 pixels per column (32 or
  // 48 columns).
  const int dots = widthMm == 58 ? 384 : 576;
  const int columns = dots / 12;
  std::string html =
      "<!DOCTYPE html><html><head><meta charset=\"utf-8\"><style>"
      "body{background:#ccc;margin:0;padding:16px;}"
      ".paper{background:#fff;width:" +
      std::to_string(dots) +
      "px;padding:12px 0;font-family:'DejaVu Sans Mono',monospace;font-size:20px;"
      "line-height:24px;}"
      ".l{white-space:pre;overflow:hidden;width:" +
      std::to_string(dots) +
      "px;}.b{font-weight:bold;}.w{display:inline-block;transform:scaleX(2);"
      "transform-origin:left;}.qr{margin:4px auto;width:160px;height:160px;border:4px solid "
      "#000;font-size:10px;line-height:12px;word-break:break-all;overflow:hidden;}"
      ".cut{border-top:2px dashed #c00;margin:8px 0;color:#c00;font-size:10px;}"
      "</style></head><body><div class=\"paper\">\n";
  for (const PrintedElement& element : receipt.elements) {
    if (const auto* line = std::get_if<PrintedLine>(&element)) {
      html += "<div class=\"l\" style=\"text-align:" + std::string(alignName(line->align)) + "\">";
      for (const TextRun& run : line->runs) {
        const std::string text = "<span class=\"" + std::string(run.bold ? "b" : "") + "\">" +
                                 escape(run.text) + "</span>";
        if (run.widthScale < 2) {
          html += text;
          continue;
        }
        // Stretched glyphs keep their layout width, so the box takes the printed width.
        std::size_t columns = 0;
        // Counts characters rather than bytes by skipping UTF-8 continuation bytes, e.g. five
        // characters at double width give a 120px box.
        for (char c : run.text) columns += (static_cast<unsigned char>(c) & 0xC0) != 0x80;
        html += "<span style=\"display:inline-block;width:" +
                std::to_string(columns * 12 * run.widthScale) + "px\"><span class=\"w\">" + text +
                "</span></span>";
      }
      // A space gives an empty line's pre-formatted div its one line of height.
      if (line->runs.empty()) html += " ";
      html += "</div>\n";
    } else if (const auto* qr = std::get_if<PrintedQr>(&element)) {
      html += "<div class=\"qr\">QR " + escape(qr->payload) + "</div>\n";
    } else if (const auto* image = std::get_if<PrintedRaster>(&element)) {
      html += "<div style=\"text-align:" + std::string(alignName(image->align)) +
              "\"><img style=\"image-rendering:pixelated\" src=\"data:image/png;base64," +
              encodeBase64(image->toPng()) + "\"></div>\n";
    } else if (const auto* cut = std::get_if<PrintedCut>(&element)) {
      html +=
          std::string("<div class=\"cut\">") + (cut->partial ? "partial cut" : "cut") + "</div>\n";
    } else if (const auto* feed = std::get_if<PrintedFeed>(&element)) {
      // Each fed line is drawn as a blank text line.
      for (int i = 0; i < feed->lines; ++i) html += "<div class=\"l\"> </div>\n";
    }
  }
  html += "</div><!-- " + std::to_string(columns) + " columns --></body></html>\n";
  return html;
}

}  // namespace velmora::testing
