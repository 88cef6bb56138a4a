/*
 * Turns an RGBA logo into one ESC/POS GS v 0 raster command, and supplies the sizing and
 * compositing steps that can prepare an image for it. logoRasterLimits gives the dot box for a
 * logo size and paper width, and logoTargetSize fits an image into that box. drawOnWhite
 * area-averages the image to the target size over opaque white, so every output pixel has alpha
 * 255. rasterizeLogo then thresholds each pixel to one bit, padding each row to whole bytes.
 */
#include "terminal/printing/logo_raster.hpp"

#include <algorithm>
#include <cmath>
#include <stdexcept>

namespace velmora::printing {
namespace {

// Pixels with alpha below this are skipped and stay white, whatever their colour.
constexpr int kAlphaVisible = 40;
// A visible pixel prints black only when its luminance is at or below this, so light greys drop
// out.
constexpr double kWhiteAbove = 172.0;

// For each target cell along one axis, the source cells it covers and how much of each.
struct Span {
  int first = 0;
  std::vector<double> weights;
};

// Builds one span per target cell. Shrinking 5 cells to 2 (scale 2.5) gives cell 0 weights 1, 1,
// 0.5 from source 0, normalised to 0.4, 0.4, 0.2. Cell 1 starts at source 2 with 0.2, 0.4, 0.4.
// Enlarging 2 to 5 (scale 0.4) gives cell 2 the range 0.8 to 1.2, which is half source 0 and half
// source 1. targetSize must be positive.
std::vector<Span> coverage(int sourceSize, int targetSize) {
  std::vector<Span> spans(targetSize);
  const double scale = static_cast<double>(sourceSize) / targetSize;
  for (int t = 0; t < targetSize; ++t) {
    const double start = t * scale;
    const double end = std::min<double>(sourceSize, (t + 1) * scale);
    Span& span = spans[t];
    // The clamp keeps the first index inside the source even when floating error pushes start onto
    // sourceSize.
    span.first = std::min(sourceSize - 1, static_cast<int>(std::floor(start)));
    for (int s = span.first; s < sourceSize && s < end; ++s) {
      const double covered = std::min<double>(end, s + 1) - std::max<double>(start, s);
      if (covered > 0) span.weights.push_back(covered);
    }
    // Guarantees at least one weight, so the normalising division below never divides by zero.
    if (span.weights.empty()) span.weights.push_back(1.0);
    double total = 0;
    for (double w : span.weights) total += w;
    // Weights sum to 1, so an average of byte values stays within 0 to 255 apart from rounding.
    for (double& w : span.weights) w /= total;
  }
  return spans;
}

std::uint8_t toByte(double v) {
  // Rounds to the nearest integer, then clamps, so values such as -0.3 or 255.4 still map to 0 and
  // 255.
  return static_cast<std::uint8_t>(std::clamp(std::lround(v), 0L, 255L));
}

}  // namespace

LogoRaster rasterizeLogo(const RgbaImage& image) {
  // Rounds up to whole bytes: a width of 10 dots needs 2 bytes, and the last 6 bits stay 0 as
  // padding.
  const int widthBytes = (image.width + 7) / 8;
  if (widthBytes > 0xFFFF || image.height > 0xFFFF || image.width < 0 || image.height < 0) {
    throw std::invalid_argument("logo too large for one raster command");
  }
  LogoRaster raster;
  raster.widthBytes = widthBytes;
  raster.height = image.height;
  Bytes& out = raster.command;
  const std::size_t header = 8;
  // Zero-filled so every dot not set below prints white, including the row padding.
  out.assign(header + static_cast<std::size_t>(widthBytes) * image.height, 0);
  out[0] = 0x1D;
  out[1] = 0x76;
  out[2] = 0x30;
  // Mode 0 is the normal single-density raster. The next four bytes are width in bytes and height
  // in dots, low byte first. For example, 300 gives 0x2C then 0x01.
  out[3] = 0x00;
  out[4] = static_cast<std::uint8_t>(widthBytes & 0xFF);
  out[5] = static_cast<std::uint8_t>(widthBytes >> 8);
  out[6] = static_cast<std::uint8_t>(image.height & 0xFF);
  out[7] = static_cast<std::uint8_t>(image.height >> 8);

  // Reads four bytes per pixel, row after row with no row padding, so pixels must hold width times
  // height times 4 bytes.
  const std::uint8_t* px = image.pixels.data();
  for (int y = 0; y < image.height; ++y) {
    std::uint8_t* row = out.data() + header + static_cast<std::size_t>(y) * widthBytes;
    for (int x = 0; x < image.width; ++x, px += 4) {
      if (px[3] < kAlphaVisible) continue;
      // Rec. 601 luma weights. Pure white gives 255 and is skipped, and mid grey 128 gives 128 and
      // prints.
      const double luminance = 0.299 * px[0] + 0.587 * px[1] + 0.114 * px[2];
      if (luminance > kWhiteAbove) continue;
      // Dot x lands in byte x/8 with the leftmost dot in bit 7. For example, x = 10 sets mask 0x20
      // in byte 1.
      row[x >> 3] |= static_cast<std::uint8_t>(0x80 >> (x & 7));
    }
  }
  return raster;
}

DotBox logoRasterLimits(std::string_view logoSize, int widthMm) {
  // Only 58 mm paper gets the narrow boxes; every other width uses the 80 mm set.
  const bool narrow = widthMm == 58;
  if (logoSize == "small") return {narrow ? 160 : 220, 80};
  if (logoSize == "large") return {narrow ? 280 : 420, 140};
  if (logoSize == "xlarge") return {narrow ? 340 : 520, 180};
  // Fallback for "normal" and for any unrecognised size name.
  return {narrow ? 220 : 320, 110};
}

DotBox logoTargetSize(int imageWidth, int imageHeight, DotBox limits) {
  // One factor for both sides keeps the aspect ratio, and the 1.0 cap never enlarges. For example,
  // 640x200 into 320x110 gives ratios 0.5 and 0.55, so the factor is 0.5 and the result is
  // 320x100.
  const double factor = std::min({1.0, static_cast<double>(limits.width) / imageWidth,
                                  static_cast<double>(limits.height) / imageHeight});
  const auto scaled = [factor](int size) {
    // Rounds half up, then raises each side to 8 separately. A 1000x10 image scaled by 0.32 gets
    // height 3.2, which becomes 3 and is then raised to 8.
    return std::max(kMinimumLogoDots, static_cast<int>(std::floor(size * factor + 0.5)));
  };
  return {scaled(imageWidth), scaled(imageHeight)};
}

RgbaImage drawOnWhite(const RgbaImage& image, int width, int height) {
  RgbaImage out = RgbaImage::filled(width, height, 255, 255, 255, 255);
  // An empty source yields an all-white surface of the requested size.
  if (image.width <= 0 || image.height <= 0) return out;
  const std::vector<Span> columns = coverage(image.width, width);
  const std::vector<Span> rows = coverage(image.height, height);

  for (int ty = 0; ty < height; ++ty) {
    const Span& rowSpan = rows[ty];
    for (int tx = 0; tx < width; ++tx) {
      const Span& colSpan = columns[tx];
      // Average premultiplied colour, then lay it over white.
      double r = 0, g = 0, b = 0, a = 0;
      for (std::size_t j = 0; j < rowSpan.weights.size(); ++j) {
        const int sy = rowSpan.first + static_cast<int>(j);
        for (std::size_t i = 0; i < colSpan.weights.size(); ++i) {
          const std::uint8_t* p = image.at(colSpan.first + static_cast<int>(i), sy);
          const double w = rowSpan.weights[j] * colSpan.weights[i];
          // Accumulates colour premultiplied by alpha and weight, so transparent source pixels add
          // nothing. `a` ends as the covered fraction, from 0 to 1.
          const double alpha = p[3] / 255.0 * w;
          r += p[0] * alpha;
          g += p[1] * alpha;
          b += p[2] * alpha;
          a += alpha;
        }
      }
      // Fills the uncovered fraction with white. An opaque black pixel covering half the cell
      // gives 0 plus 127.5, which rounds to 128.
      const double white = 255.0 * (1.0 - a);
      std::uint8_t* q = out.at(tx, ty);
      q[0] = toByte(r + white);
      q[1] = toByte(g + white);
      // The alpha byte is left at the fill's 255, so the result is fully opaque.
      q[2] = toByte(b + white);
    }
  }
  return out;
}

}  // namespace velmora::printing
