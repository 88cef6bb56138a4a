/*
 * Decodes PNG, JPEG and WebP data into RGBA pixels and parses data URLs. decodeImage picks a
 * decoder from the leading signature. Each decoder reads the header and checks the size with
 * imageDimensionsAcceptable before allocating, then fills an RgbaImage with four bytes per pixel.
 * parseDataUrl splits a data URL into media type and body and decodes the body with percentDecode
 * and, when flagged, decodeBase64.
 */
#include "terminal/printing/image_decode.hpp"

#include <jpeglib.h>
#include <png.h>
#include <webp/decode.h>

#include <algorithm>
#include <csetjmp>
#include <cstring>
#include <memory>

namespace velmora::printing {
namespace {

bool startsWith(std::span<const std::uint8_t> data, std::initializer_list<std::uint8_t> magic) {
  return data.size() >= magic.size() && std::equal(magic.begin(), magic.end(), data.begin());
}

// ---- PNG (libpng's simplified API) ----

std::optional<RgbaImage> decodePng(std::span<const std::uint8_t> data) {
  png_image png;
  // The simplified API needs a zeroed structure with only the version set before the first read.
  std::memset(&png, 0, sizeof png);
  png.version = PNG_IMAGE_VERSION;
  if (!png_image_begin_read_from_memory(&png, data.data(), data.size())) return std::nullopt;
  if (!imageDimensionsAcceptable(png.width, png.height)) {
    png_image_free(&png);
    return std::nullopt;
  }
  // Asking for RGBA makes libpng convert any colour type, and PNG_IMAGE_SIZE then counts width
  // times height times four bytes.
  png.format = PNG_FORMAT_RGBA;
  RgbaImage image;
  image.width = static_cast<int>(png.width);
  image.height = static_cast<int>(png.height);
  image.pixels.resize(PNG_IMAGE_SIZE(png));
  if (!png_image_finish_read(&png, nullptr, image.pixels.data(), 0, nullptr)) {
    png_image_free(&png);
    return std::nullopt;
  }
  return image;
}

// ---- JPEG (libjpeg, errors reach us through longjmp) ----

struct JpegError {
  jpeg_error_mgr manager;
  std::jmp_buf jump;
};

[[noreturn]] void jpegFail(j_common_ptr info) {
  // Replaces libjpeg's default error exit, which ends the process, with a jump back to the setjmp
  // in readJpeg.
  std::longjmp(reinterpret_cast<JpegError*>(info->err)->jump, 1);
}

// Warnings and messages are dropped rather than written to standard error.
void jpegSilence(j_common_ptr, int) {}
void jpegSilenceOutput(j_common_ptr) {}

// A progressive JPEG can ask for an unbounded number of scans, each a full pass over the image;
// real logos use a dozen at most.
constexpr int kMaxJpegScans = 100;

void jpegLimitScans(j_common_ptr info) {
  auto* decompress = reinterpret_cast<j_decompress_ptr>(info);
  // libjpeg calls this while it decodes; past the 100th scan the decode stops through the same
  // jump as any error.
  if (decompress->is_decompressor && decompress->input_scan_number > kMaxJpegScans) {
    jpegFail(info);
  }
}

// Kept free of objects with destructors: longjmp must not skip one.
bool readJpeg(std::span<const std::uint8_t> data, RgbaImage& image) {
  jpeg_decompress_struct info;
  JpegError error;
  info.err = jpeg_std_error(&error.manager);
  error.manager.error_exit = jpegFail;
  error.manager.emit_message = jpegSilence;
  error.manager.output_message = jpegSilenceOutput;
  jpeg_progress_mgr progress;
  progress.progress_monitor = jpegLimitScans;
  // setjmp returns nonzero only when jpegFail jumps back here; the decompressor is then destroyed
  // and the call fails.
  if (setjmp(error.jump)) {
    jpeg_destroy_decompress(&info);
    return false;
  }
  jpeg_create_decompress(&info);
  // Set after jpeg_create_decompress, which clears the structure apart from its error manager.
  info.progress = &progress;
  jpeg_mem_src(&info, data.data(), static_cast<unsigned long>(data.size()));
  jpeg_read_header(&info, TRUE);
  if (!imageDimensionsAcceptable(info.image_width, info.image_height)) {
    jpeg_destroy_decompress(&info);
    return false;
  }
  // JCS_EXT_RGBA is a libjpeg-turbo extension that writes four bytes per pixel straight into the
  // buffer.
  info.out_color_space = JCS_EXT_RGBA;
  jpeg_start_decompress(&info);
  image.width = static_cast<int>(info.output_width);
  image.height = static_cast<int>(info.output_height);
  image.pixels.resize(static_cast<std::size_t>(image.width) * image.height * 4);
  while (info.output_scanline < info.output_height) {
    // Each pass reads one scanline into the row at output_scanline, which libjpeg then advances.
    JSAMPROW row =
        image.pixels.data() + static_cast<std::size_t>(info.output_scanline) * image.width * 4;
    jpeg_read_scanlines(&info, &row, 1);
  }
  jpeg_finish_decompress(&info);
  jpeg_destroy_decompress(&info);
  return true;
}

std::optional<RgbaImage> decodeJpeg(std::span<const std::uint8_t> data) {
  RgbaImage image;
  if (!readJpeg(data, image)) return std::nullopt;
  return image;
}

// ---- WebP ----

std::optional<RgbaImage> decodeWebp(std::span<const std::uint8_t> data) {
  int width = 0;
  int height = 0;
  if (!WebPGetInfo(data.data(), data.size(), &width, &height)) return std::nullopt;
  if (!imageDimensionsAcceptable(width, height)) return std::nullopt;
  RgbaImage image;
  image.width = width;
  image.height = height;
  image.pixels.resize(static_cast<std::size_t>(width) * height * 4);
  if (!WebPDecodeRGBAInto(data.data(), data.size(), image.pixels.data(), image.pixels.size(),
                          width * 4)) {
    return std::nullopt;
  }
  return image;
}

// ---- data URLs ----

int base64Value(unsigned char c) {
  if (c >= 'A' && c <= 'Z') return c - 'A';
  if (c >= 'a' && c <= 'z') return c - 'a' + 26;
  if (c >= '0' && c <= '9') return c - '0' + 52;
  if (c == '+') return 62;
  if (c == '/') return 63;
  // Also -1 for '=', so padding that survives the trimming in decodeBase64 fails the decode.
  return -1;
}

bool isAsciiSpace(char c) {
  return c == ' ' || c == '\t' || c == '\n' || c == '\f' || c == '\r';
}

int hexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

std::string percentDecode(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size(); ++i) {
    // Only a full escape with two hex digits is decoded; "%zz" or a trailing "%4" is copied as it
    // stands.
    if (text[i] == '%' && i + 2 < text.size() && hexValue(text[i + 1]) >= 0 &&
        hexValue(text[i + 2]) >= 0) {
      out.push_back(static_cast<char>(hexValue(text[i + 1]) * 16 + hexValue(text[i + 2])));
      i += 2;
    } else {
      out.push_back(text[i]);
    }
  }
  return out;
}

std::string lower(std::string_view text) {
  std::string out(text);
  std::transform(out.begin(), out.end(), out.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return out;
}

std::string_view trimSpaces(std::string_view text) {
  while (!text.empty() && isAsciiSpace(text.front())) text.remove_prefix(1);
  while (!text.empty() && isAsciiSpace(text.back())) text.remove_suffix(1);
  return text;
}

}  // namespace

bool imageDimensionsAcceptable(std::int64_t width, std::int64_t height) {
  // The sides are 64-bit, so the product cannot overflow. 8000 by 5000 is exactly 40000000 and
  // passes; 8000 by 8000 does not.
  return width > 0 && height > 0 && width <= kMaxImageSide && height <= kMaxImageSide &&
         width * height <= kMaxImagePixels;
}

std::optional<RgbaImage> decodeImage(std::span<const std::uint8_t> data) {
  if (startsWith(data, {0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A})) return decodePng(data);
  if (startsWith(data, {0xFF, 0xD8, 0xFF})) return decodeJpeg(data);
  // The WebP check also needs the form type at offset 8, because RIFF alone covers other formats
  // too.
  if (data.size() >= 12 && startsWith(data, {'R', 'I', 'F', 'F'}) &&
      std::memcmp(data.data() + 8, "WEBP", 4) == 0) {
    return decodeWebp(data);
  }
  return std::nullopt;
}

std::optional<std::string> decodeBase64(std::string_view text) {
  std::string clean;
  clean.reserve(text.size());
  for (char c : text) {
    if (!isAsciiSpace(c)) clean.push_back(c);
  }
  // At most two '=' are dropped, and only from a length that is a multiple of four; unpadded input
  // keeps its length.
  if (clean.size() % 4 == 0 && !clean.empty()) {
    if (clean.back() == '=') clean.pop_back();
    if (clean.back() == '=') clean.pop_back();
  }
  // A lone leftover character holds six bits, too few for a byte, so such lengths are refused.
  if (clean.size() % 4 == 1) return std::nullopt;
  std::string out;
  out.reserve(clean.size() / 4 * 3 + 2);
  std::uint32_t buffer = 0;
  int bits = 0;
  for (char c : clean) {
    const int v = base64Value(static_cast<unsigned char>(c));
    if (v < 0) return std::nullopt;
    buffer = (buffer << 6) | static_cast<std::uint32_t>(v);
    bits += 6;
    // A byte goes out as soon as eight bits are pending. "TWE=" loses its padding, T W E give 18
    // bits, so "M" and "a" come out and two bits remain unused.
    if (bits >= 8) {
      bits -= 8;
      out.push_back(static_cast<char>((buffer >> bits) & 0xFF));
    }
  }
  return out;
}

std::string encodeBase64(std::span<const std::uint8_t> data) {
  static constexpr char kAlphabet[] =
      "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
  std::string out;
  out.reserve((data.size() + 2) / 3 * 4);
  std::size_t i = 0;
  // Whole three-byte groups go first; the loop ends with zero, one or two bytes left.
  for (; i + 2 < data.size(); i += 3) {
    const std::uint32_t n = (data[i] << 16) | (data[i + 1] << 8) | data[i + 2];
    out.push_back(kAlphabet[(n >> 18) & 63]);
    out.push_back(kAlphabet[(n >> 12) & 63]);
    out.push_back(kAlphabet[(n >> 6) & 63]);
    out.push_back(kAlphabet[n & 63]);
  }
  // One leftover byte gives two characters and two '='; two bytes give three characters and one
  // '='. "M" encodes as "TQ==".
  if (i < data.size()) {
    std::uint32_t n = data[i] << 16;
    if (i + 1 < data.size()) n |= data[i + 1] << 8;
    out.push_back(kAlphabet[(n >> 18) & 63]);
    out.push_back(kAlphabet[(n >> 12) & 63]);
    out.push_back(i + 1 < data.size() ? kAlphabet[(n >> 6) & 63] : '=');
    out.push_back('=');
  }
  return out;
}

std::optional<DataUrl> parseDataUrl(std::string_view text) {
  text = trimSpaces(text);
  if (text.size() < 5 || lower(text.substr(0, 5)) != "data:") return std::nullopt;
  text.remove_prefix(5);
  const std::size_t comma = text.find(',');
  if (comma == std::string_view::npos) return std::nullopt;
  std::string_view header = text.substr(0, comma);
  const std::string_view body = text.substr(comma + 1);

  bool base64 = false;
  std::string_view type = header;
  // The media type ends at the first ';'. Every later parameter is checked, so
  // "image/png;charset=x;BASE64" still counts as base64.
  if (const std::size_t semi = header.find(';'); semi != std::string_view::npos) {
    type = header.substr(0, semi);
    std::string_view params = header.substr(semi);
    while (!params.empty()) {
      params.remove_prefix(1);  // the ';'
      const std::size_t next = params.find(';');
      if (lower(trimSpaces(params.substr(0, next))) == "base64") base64 = true;
      params = next == std::string_view::npos ? std::string_view{} : params.substr(next);
    }
  }
  DataUrl url;
  url.mediaType = lower(trimSpaces(type));
  // An empty type, as in "data:,hello", becomes text/plain.
  if (url.mediaType.empty()) url.mediaType = "text/plain";
  if (base64) {
    // Escapes are undone before base64 decoding, so a body using %2B for '+' decodes the same as
    // one using '+' itself.
    auto decoded = decodeBase64(percentDecode(body));
    if (!decoded) return std::nullopt;
    url.data = std::move(*decoded);
  } else {
    url.data = percentDecode(body);
  }
  return url;
}

}  // namespace velmora::printing
