/*
 * Checks the image and data-URL helpers of the printing code. decodeImage turns PNG, JPEG and
 * lossless WebP files, made on the fly by the fixture encoders, into an RGBA buffer, and refuses
 * empty, foreign, truncated or oversized input. parseDataUrl splits a data URL into its media type
 * and decoded body, and the Base64 encoder and decoder must round-trip. Every test hands bytes
 * over through bytesOf, which only views a string's storage. Each parameterised suite names its
 * instances after the case's name field.
 */
#include "terminal/printing/image_decode.hpp"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "tests/terminal/printing/image_fixtures.hpp"

namespace velmora::printing {
namespace {

using testing::RgbaPixels;

// Reinterprets the string's chars as bytes without copying. The span points into s, so a temporary
// string passed in lives only until the end of the full expression, which covers the single decode
// call each test makes.
std::span<const std::uint8_t> bytesOf(const std::string& s) {
  return {reinterpret_cast<const std::uint8_t*>(s.data()), s.size()};
}

// A 16 x 8 picture: left half red, right half transparent, so colour and alpha both show.
RgbaPixels halfRed() {
  // Starts as white at alpha 0, so every pixel not painted red below stays see-through. The test
  // expects alpha 255 at the red pixels.
  RgbaPixels pixels = RgbaPixels::solid(16, 8, 255, 255, 255, 0);
  for (int y = 0; y < 8; ++y) {
    for (int x = 0; x < 8; ++x) pixels.set(x, y, 255, 0, 0);
  }
  return pixels;
}

// One encoder per format. keepsAlpha is false for JPEG because that format has no alpha channel,
// so the transparent half cannot be checked there.
struct FormatCase {
  const char* name;
  std::string (*encode)(const RgbaPixels&);
  bool keepsAlpha;
};

class DecodeFormat : public ::testing::TestWithParam<FormatCase> {};

TEST_P(DecodeFormat, GivesRgbaOfTheRightSize) {
  const std::string file = GetParam().encode(halfRed());
  const std::optional<RgbaImage> image = decodeImage(bytesOf(file));
  ASSERT_TRUE(image);
  EXPECT_EQ(image->width, 16);
  EXPECT_EQ(image->height, 8);
  // 16 × 8 pixels × 4 channels = 512 bytes: even the JPEG case must come back as four channels.
  ASSERT_EQ(image->pixels.size(), 16u * 8u * 4u);
  const std::uint8_t* red = image->at(2, 4);
  // Loose bounds instead of exact 255 and 0 because JPEG is lossy. Pixel (2, 4) lies inside the
  // red half, away from the colour edge at x = 8.
  EXPECT_GT(red[0], 230);
  EXPECT_LT(red[1], 40);
  EXPECT_EQ(red[3], 255);
  if (GetParam().keepsAlpha) {
    // (13, 4) is in the right half, which halfRed leaves at alpha 0.
    EXPECT_EQ(image->at(13, 4)[3], 0);
  }
}

// encodeJpeg has a defaulted quality parameter, so its address does not fit the one-argument
// function pointer in FormatCase; the lambda calls it with the default instead.
INSTANTIATE_TEST_SUITE_P(
    Formats, DecodeFormat,
    ::testing::Values(FormatCase{"png", testing::encodePng, true},
                      FormatCase{"jpeg", [](const RgbaPixels& p) { return testing::encodeJpeg(p); },
                                 false},
                      FormatCase{"webp", testing::encodeWebpLossless, true}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(DecodeImage, RefusesWhatIsNotAWholeImage) {
  const std::string png = testing::encodePng(halfRed());
  const std::string jpeg = testing::encodeJpeg(halfRed());
  const std::string webp = testing::encodeWebpLossless(halfRed());
  // Each entry must decode to nullopt: text and SVG are not decoded formats, and the rest are cuts
  // of real files, from the 8-byte PNG signature alone to half of a PNG.
  const std::vector<std::pair<const char*, std::string>> cases = {
      {"empty", ""},
      {"text", "hello, this is not a picture"},
      {"svg", "<svg xmlns='http://www.w3.org/2000/svg'/>"},
      {"png signature only", png.substr(0, 8)},
      {"truncated png", png.substr(0, png.size() / 2)},
      {"truncated jpeg", jpeg.substr(0, 40)},
      {"truncated webp", webp.substr(0, 20)},
  };
  for (const auto& [name, data] : cases) EXPECT_FALSE(decodeImage(bytesOf(data))) << name;
}

TEST(DecodeImage, RefusesAbsurdHeaderSizesBeforeAllocating) {
  // 20000 x 20000 RGBA would be 1.6 GB: the header alone must be enough to say no.
  EXPECT_FALSE(decodeImage(bytesOf(testing::pngWithClaimedSize(20000, 20000))));
  // 8001 × 1 is tiny in bytes yet refused, so besides a total there is a per-side cap between 8000
  // and 8001.
  EXPECT_FALSE(decodeImage(bytesOf(testing::pngWithClaimedSize(8001, 1))));
  EXPECT_FALSE(decodeImage(bytesOf(testing::pngWithClaimedSize(7000, 7000))));  // 49 M pixels
  // 8000 × 5000 = 40 M pixels passes while 49 M fails, so the pixel-count cap lies between the
  // two.
  EXPECT_TRUE(imageDimensionsAcceptable(8000, 5000));
  // A zero side is refused rather than treated as an empty image.
  EXPECT_FALSE(imageDimensionsAcceptable(0, 10));
}

// data is only compared when type holds a value.
struct DataUrlCase {
  const char* name;
  std::string url;
  std::optional<std::string> type;  // nothing: refused
  std::string data;
};

class ParseDataUrl : public ::testing::TestWithParam<DataUrlCase> {};

TEST_P(ParseDataUrl, DecodesBodyAndMediaType) {
  const auto& c = GetParam();
  const std::optional<DataUrl> url = parseDataUrl(c.url);
  // Comparing has_value first stops refused cases before *c.type or url-> is dereferenced.
  ASSERT_EQ(url.has_value(), c.type.has_value());
  if (!url) return;
  EXPECT_EQ(url->mediaType, *c.type);
  EXPECT_EQ(url->data, c.data);
}

// The expected results show that the parser trims surrounding whitespace, lowercases scheme and
// media type, skips spaces inside Base64, accepts missing padding, drops parameters such as
// charset, percent-decodes non-Base64 bodies and defaults to text/plain. 'aGVsb' is refused
// because five Base64 characters cannot end on a whole byte (length mod 4 = 1), while seven
// ('aGVsbG8') give five bytes.
INSTANTIATE_TEST_SUITE_P(
    Cases, ParseDataUrl,
    ::testing::Values(
        DataUrlCase{"base64", "data:image/png;base64,aGVsbG8=", "image/png", "hello"},
        DataUrlCase{"upper_case_and_spaces", " DATA:Image/PNG;BASE64,aGVs bG8=\n", "image/png",
                    "hello"},
        DataUrlCase{"padding_omitted", "data:image/png;base64,aGVsbG8", "image/png", "hello"},
        DataUrlCase{"with_charset", "data:text/plain;charset=utf-8;base64,aGk=", "text/plain",
                    "hi"},
        DataUrlCase{"percent_encoded", "data:image/svg+xml,%3Csvg%3E", "image/svg+xml", "<svg>"},
        DataUrlCase{"no_type", "data:,abc", "text/plain", "abc"},
        DataUrlCase{"broken_base64", "data:image/png;base64,aGVs!bG8=", std::nullopt, ""},
        DataUrlCase{"impossible_length", "data:image/png;base64,aGVsb", std::nullopt, ""},
        DataUrlCase{"no_comma", "data:image/png;base64", std::nullopt, ""},
        DataUrlCase{"not_data", "/logo.png", std::nullopt, ""}),
    [](const auto& info) { return std::string(info.param.name); });

// Lengths 0 to 7 cover every remainder modulo 3, so no padding, one '=' and two '=' are all
// round-tripped. Bytes from 0xF0 up also exercise values above 0x7F, which a signed char reads as
// negative.
TEST(Base64, RoundTripsEveryLength) {
  std::string data;
  for (int length = 0; length < 8; ++length) {
    const auto encoded = encodeBase64(bytesOf(data));
    EXPECT_EQ(decodeBase64(encoded), data) << encoded;
    // Appending after the check makes the first round trip use the empty string.
    data.push_back(static_cast<char>(0xF0 + length));
  }
}

}  // namespace
}  // namespace velmora::printing
