/*
 * Builds a solid image: every four-byte group of the width × height × 4 buffer gets the same R, G,
 * B and A values.
 */
#include "terminal/printing/rgba_image.hpp"

namespace velmora::printing {

RgbaImage RgbaImage::filled(int width, int height, std::uint8_t r, std::uint8_t g, std::uint8_t b,
                            std::uint8_t a) {
  RgbaImage image{width, height, {}};
  image.pixels.resize(static_cast<std::size_t>(width) * height * 4);
  for (std::size_t i = 0; i < image.pixels.size(); i += 4) {
    image.pixels[i] = r;
    image.pixels[i + 1] = g;
    image.pixels[i + 2] = b;
    image.pixels[i + 3] = a;
  }
  return image;
}

}  // namespace velmora::printing
