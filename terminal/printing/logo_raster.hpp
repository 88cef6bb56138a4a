#pragma once

#include <string_view>

#include "terminal/printing/escpos.hpp"
#include "terminal/printing/rgba_image.hpp"

namespace velmora::printing {

// The GS v 0 raster command of one logo, with its size.
struct LogoRaster {
  Bytes command;
  int widthBytes = 0;
  int height = 0;
};

// Plain threshold, no dithering: a pixel prints black when it is opaque enough (alpha 40 or more)
// and its luminance is 172 or less. Leftmost dot in the most significant bit; the whole image in
// one command. Images wider than 65535 bytes or taller than 65535 dots can't be expressed and
// throw std::invalid_argument (the logo path never gets near that).
LogoRaster rasterizeLogo(const RgbaImage& pixels);

// Largest logo, in printer dots, for a logo size ("small", "normal", "large", "xlarge"; anything
// else counts as "normal") and a paper width (58, else 80).
struct DotBox {
  int width = 0;
  int height = 0;
};
DotBox logoRasterLimits(std::string_view logoSize, int widthMm);

inline constexpr int kMinimumLogoDots = 8;

// Never enlarged past its own size, then at least 8 dots a side.
DotBox logoTargetSize(int imageWidth, int imageHeight, DotBox limits);

// The image scaled to width x height (area average when shrinking) and drawn over opaque white,
// so transparent parts come out white. Throws std::bad_alloc when the surface can't be had.
RgbaImage drawOnWhite(const RgbaImage& image, int width, int height);

}  // namespace velmora::printing
