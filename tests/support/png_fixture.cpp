/*
 * Builds test images in memory: RGBA buffers, their PNG encoding through libpng's simplified write
 * API, a PNG with a forged header size, and base64 data URLs.
 */
#include "tests/support/png_fixture.hpp"

#include <png.h>

#include <cstring>
#include <stdexcept>

namespace velmora::testing {
namespace {

// Bitwise CRC-32 with the reflected polynomial PNG chunks use. 0u - (crc & 1) is all ones only
// when the low bit is set, so the polynomial is XORed in just then.
std::uint32_t crc32(const std::uint8_t* data, std::size_t size) {
  std::uint32_t crc = 0xFFFFFFFFu;
  for (std::size_t i = 0; i < size; ++i) {
    crc ^= data[i];
    for (int k = 0; k < 8; ++k) crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1u)));
  }
  return crc ^ 0xFFFFFFFFu;
}

// Overwrites four bytes starting at offset, most significant first; the string must already be
// that long.
void putBigEndian(std::string& bytes, std::size_t offset, std::uint32_t value) {
  for (int i = 0; i < 4; ++i) bytes[offset + i] = static_cast<char>((value >> (24 - 8 * i)) & 0xFF);
}

}  // namespace

std::string encodeBase64(const std::string& data) {
  static constexpr char kAlphabet[] =
      "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
  std::string out;
  std::size_t i = 0;
  const auto byte = [&](std::size_t k) { return static_cast<std::uint8_t>(data[k]); };
  // Each full three-byte group becomes four characters, e.g. "Man" gives n = 0x4D616E and "TWFu".
  for (; i + 2 < data.size(); i += 3) {
    const std::uint32_t n = (byte(i) << 16) | (byte(i + 1) << 8) | byte(i + 2);
    for (int shift : {18, 12, 6, 0}) out.push_back(kAlphabet[(n >> shift) & 63]);
  }
  // One leftover byte yields two characters and "==", two leftover bytes three characters and "=".
  if (i < data.size()) {
    std::uint32_t n = byte(i) << 16;
    if (i + 1 < data.size()) n |= byte(i + 1) << 8;
    out.push_back(kAlphabet[(n >> 18) & 63]);
    out.push_back(kAlphabet[(n >> 12) & 63]);
    out.push_back(i + 1 < data.size() ? kAlphabet[(n >> 6) & 63] : '=');
    out.push_back('=');
  }
  return out;
}

RgbaPixels RgbaPixels::solid(int width, int height, std::uint8_t r, std::uint8_t g, std::uint8_t b,
                             std::uint8_t a) {
  RgbaPixels pixels{width, height, {}};
  pixels.data.reserve(static_cast<std::size_t>(width) * height * 4);
  for (int i = 0; i < width * height; ++i) pixels.data.insert(pixels.data.end(), {r, g, b, a});
  return pixels;
}

void RgbaPixels::set(int x, int y, std::uint8_t r, std::uint8_t g, std::uint8_t b, std::uint8_t a) {
  // No bounds check: x and y must lie inside the image.
  std::uint8_t* p = data.data() + (static_cast<std::size_t>(y) * width + x) * 4;
  p[0] = r;
  p[1] = g;
  p[2] = b;
  p[3] = a;
}

std::string encodePng(const RgbaPixels& pixels) {
  png_image image;
  std::memset(&image, 0, sizeof image);
  image.version = PNG_IMAGE_VERSION;
  image.width = static_cast<png_uint_32>(pixels.width);
  image.height = static_cast<png_uint_32>(pixels.height);
  image.format = PNG_FORMAT_RGBA;
  png_alloc_size_t size = 0;
  // With a null buffer this call only reports the needed size. The second call may report fewer
  // bytes, hence the resize.
  if (!png_image_write_to_memory(&image, nullptr, &size, 0, pixels.data.data(), 0, nullptr)) {
    throw std::runtime_error("png size");
  }
  std::string png(size, '\0');
  if (!png_image_write_to_memory(&image, png.data(), &size, 0, pixels.data.data(), 0, nullptr)) {
    throw std::runtime_error("png write");
  }
  png.resize(size);
  return png;
}

std::string pngWithClaimedSize(std::uint32_t width, std::uint32_t height) {
  std::string png = encodePng(RgbaPixels::solid(1, 1, 0, 0, 0));
  // Signature (8), IHDR length (4), "IHDR" (4), width at 16, height at 20, CRC after 13 bytes.
  putBigEndian(png, 16, width);
  putBigEndian(png, 20, height);
  // The CRC covers "IHDR" plus its 13 data bytes, from offset 12, and sits at 8 + 4 + 4 + 13 = 29.
  putBigEndian(png, 29, crc32(reinterpret_cast<const std::uint8_t*>(png.data()) + 12, 4 + 13));
  return png;
}

std::string dataUrl(const std::string& mediaType, const std::string& bytes) {
  return "data:" + mediaType + ";base64," + encodeBase64(bytes);
}

}  // namespace velmora::testing
