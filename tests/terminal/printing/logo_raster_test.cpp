/*
 * Checks logo printing in three parts. rasterizeLogo thresholds an RGBA image to one bit per dot
 * and wraps it in a raster command. logoTargetSize, fed by logoRasterLimits, picks the dot box for
 * a size name and paper width. drawOnWhite composites onto white while rescaling. Where they can,
 * tests read the raster back through the test ESC/POS decoder via printed and check dots instead
 * of raw bytes.
 */
#include "terminal/printing/logo_raster.hpp"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "tests/support/escpos_decoder.hpp"

namespace velmora::printing {
namespace {

RgbaImage grey(int width, int height, std::uint8_t value, std::uint8_t alpha = 255) {
  return RgbaImage::filled(width, height, value, value, value, alpha);
}

// Fails the test on any decoder problem or on a raster count other than one. When no raster was
// found it returns an empty PrintedRaster instead of indexing an empty list.
testing::PrintedRaster printed(const LogoRaster& raster) {
  const auto receipt = testing::decodeEscPos(raster.command);
  EXPECT_TRUE(receipt.problems.empty()) << ::testing::PrintToString(receipt.problems);
  EXPECT_EQ(receipt.rasters().size(), 1u);
  return receipt.rasters().empty() ? testing::PrintedRaster{} : receipt.rasters()[0];
}

TEST(RasterizeLogo, HeaderCarriesWidthInBytesAndHeightLowByteFirst) {
  // 2049 dots need ceil(2049 / 8) = 257 bytes per row, one more than 256, so the width field needs
  // a high byte.
  const LogoRaster raster = rasterizeLogo(grey(2049, 300, 255));
  EXPECT_EQ(raster.widthBytes, 257);
  EXPECT_EQ(raster.height, 300);
  const Bytes header(raster.command.begin(), raster.command.begin() + 8);
  // Each size takes two bytes, low byte first: 257 = 0x0101 gives 0x01, 0x01, and 300 = 0x012C
  // gives 0x2C, 0x01. The full command is these 8 header bytes plus 257 × 300 bitmap bytes.
  EXPECT_EQ(header, (Bytes{0x1D, 0x76, 0x30, 0x00, 257 & 0xFF, 1, 300 & 0xFF, 1}));
  EXPECT_EQ(raster.command.size(), 8u + 257u * 300u);
}

TEST(RasterizeLogo, LuminanceThresholdAndAlphaCutOff) {
  struct Case {
    std::uint8_t r, g, b, a;
    bool black;
  };
  // A dot prints when luminance is below 173, and alpha below 40 counts as white whatever the
  // colour. The listed luminances match weights of 0.299, 0.587 and 0.114: green gives 0.587 × 255
  // ≈ 149.7, so it prints, and yellow gives (0.299 + 0.587) × 255 ≈ 225.9, so it does not.
  const std::vector<Case> cases = {
      {172, 172, 172, 255, true},                           // luminance 172 is still dark
      {173, 173, 173, 255, false},                          // 173 is paper
      {0, 0, 0, 39, false},                                 // nearly transparent black stays white
      {0, 0, 0, 40, true},         {0, 255, 0, 255, true},  // pure green: 149.7
      {255, 255, 0, 255, false},                            // yellow: 225.9
  };
  for (const Case& c : cases) {
    const LogoRaster raster = rasterizeLogo(RgbaImage::filled(1, 1, c.r, c.g, c.b, c.a));
    EXPECT_EQ(printed(raster).dot(0, 0), c.black)
        << int(c.r) << "," << int(c.g) << "," << int(c.b) << " alpha " << int(c.a);
  }
}

TEST(RasterizeLogo, LeftmostDotIsTheMostSignificantBitAndRowsArePadded) {
  RgbaImage image = grey(10, 2, 255);
  auto paint = [&](int x, int y) {
    std::uint8_t* p = image.at(x, y);
    p[0] = p[1] = p[2] = 0;
  };
  paint(0, 0);
  paint(9, 0);
  paint(3, 1);
  const LogoRaster raster = rasterizeLogo(image);
  ASSERT_EQ(raster.widthBytes, 2);
  const Bytes bitmap(raster.command.begin() + 8, raster.command.end());
  // Ten dots round up to 2 bytes per row, with the leftmost dot in bit 7. In row 0, x = 0 gives
  // 0x80 and x = 9 gives bit 6 of the second byte, 0x40. In row 1, x = 3 gives 0x10. The six
  // padding bits of each row stay 0.
  EXPECT_EQ(bitmap, (Bytes{0x80, 0x40, 0x10, 0x00}));
}

struct TargetCase {
  const char* name;
  int width, height;
  const char* size;
  int paperMm;
  int expectedWidth, expectedHeight;
};

class LogoTarget : public ::testing::TestWithParam<TargetCase> {};

TEST_P(LogoTarget, ScalesDownKeepingShapeAndNeverEnlarges) {
  const TargetCase& c = GetParam();
  // One factor scales both sides, which keeps the shape.
  const DotBox box = logoTargetSize(c.width, c.height, logoRasterLimits(c.size, c.paperMm));
  EXPECT_EQ(box.width, c.expectedWidth);
  EXPECT_EQ(box.height, c.expectedHeight);
}

// 1000 × 1000 at normal on 80 mm shrinks to 110 × 110, so that box is at most 110 dots tall. 440 ×
// 110 with the unknown size 'huge' on 58 mm halves to 220 × 55, the same as normal. 1000 × 2
// scales to 320 wide, but its height is lifted to 8 dots, and the 4 × 4 image is lifted the same
// way; that floor is the only case where a side grows.
INSTANTIATE_TEST_SUITE_P(
    Cases, LogoTarget,
    ::testing::Values(TargetCase{"square_normal_80", 1000, 1000, "normal", 80, 110, 110},
                      TargetCase{"tiny_is_raised_to_8", 4, 4, "normal", 80, 8, 8},
                      TargetCase{"small_fits_untouched", 200, 60, "normal", 80, 200, 60},
                      TargetCase{"wide_xlarge_80", 2000, 100, "xlarge", 80, 520, 26},
                      TargetCase{"wide_small_58", 800, 100, "small", 58, 160, 20},
                      TargetCase{"unknown_size_is_normal_58", 440, 110, "huge", 58, 220, 55},
                      TargetCase{"large_80_height_bound", 600, 400, "large", 80, 210, 140},
                      TargetCase{"thin_line_keeps_8_dots", 1000, 2, "normal", 80, 320, 8}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(DrawOnWhite, TransparentBecomesWhiteAndHalfCoverageGrey) {
  // Fully transparent black must come out as opaque white.
  const RgbaImage clear = drawOnWhite(grey(4, 4, 0, 0), 4, 4);
  EXPECT_EQ(clear.at(2, 2)[0], 255);
  EXPECT_EQ(clear.at(2, 2)[3], 255);

  const RgbaImage half = drawOnWhite(grey(4, 4, 0, 128), 4, 4);
  // Black at alpha 128 over white gives 255 × (1 − 128/255) = 127, within 1.
  EXPECT_NEAR(half.at(1, 1)[0], 127, 1);
  EXPECT_EQ(half.at(1, 1)[3], 255);
}

TEST(DrawOnWhite, ShrinkingAveragesTheCoveredPixels) {
  // Black and white columns of one pixel each average to mid grey at half the width.
  RgbaImage stripes = grey(8, 2, 255);
  for (int x = 0; x < 8; x += 2) {
    for (int y = 0; y < 2; ++y) stripes.at(x, y)[0] = stripes.at(x, y)[1] = stripes.at(x, y)[2] = 0;
  }
  const RgbaImage small = drawOnWhite(stripes, 4, 1);
  // Each output pixel covers one black and one white column: (0 + 255) / 2 ≈ 128. Both rows are
  // the same, so halving the height changes nothing.
  for (int x = 0; x < 4; ++x) EXPECT_NEAR(small.at(x, 0)[0], 128, 1) << x;

  // A transparent pixel next to a black one counts as white, not as black.
  RgbaImage pair = grey(2, 1, 0);
  pair.at(1, 0)[3] = 0;
  // Compositing comes before averaging: the transparent pixel becomes 255, so the result is (0 +
  // 255) / 2 ≈ 128.
  EXPECT_NEAR(drawOnWhite(pair, 1, 1).at(0, 0)[0], 128, 1);
}

TEST(DrawOnWhite, EnlargingRepeatsPixels) {
  RgbaImage dot = grey(2, 2, 255);
  dot.at(0, 0)[0] = dot.at(0, 0)[1] = dot.at(0, 0)[2] = 0;
  // Going from 2 to 8 turns each source pixel into a 4 × 4 block. (0, 0) to (3, 3) copy the black
  // pixel, and (4, 4) falls in the white block of source pixel (1, 1).
  const RgbaImage big = drawOnWhite(dot, 8, 8);
  EXPECT_EQ(big.at(0, 0)[0], 0);
  EXPECT_EQ(big.at(3, 3)[0], 0);
  EXPECT_EQ(big.at(4, 4)[0], 255);
}

}  // namespace
}  // namespace velmora::printing
