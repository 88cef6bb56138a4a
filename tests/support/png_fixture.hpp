#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace velmora::testing {

// Small images made inside the tests, so no picture file is needed.

// RGBA pixels, row by row.
struct RgbaPixels {
  int width = 0;
  int height = 0;
  std::vector<std::uint8_t> data;

  static RgbaPixels solid(int width, int height, std::uint8_t r, std::uint8_t g, std::uint8_t b,
                          std::uint8_t a = 255);
  void set(int x, int y, std::uint8_t r, std::uint8_t g, std::uint8_t b, std::uint8_t a = 255);
};

std::string encodePng(const RgbaPixels& pixels);

// A PNG file whose header claims width x height, followed by the data of a 1 x 1 image: a decoder
// that trusts the header would allocate for the claimed size.
std::string pngWithClaimedSize(std::uint32_t width, std::uint32_t height);

std::string dataUrl(const std::string& mediaType, const std::string& bytes);
std::string encodeBase64(const std::string& bytes);

}  // namespace velmora::testing
