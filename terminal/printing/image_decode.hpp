#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "terminal/printing/rgba_image.hpp"

namespace velmora::printing {

// Larger images are refused from their header, before any pixel memory is taken: a logo never
// needs them, and a hostile header must not make the till allocate gigabytes.
inline constexpr int kMaxImageSide = 8000;
inline constexpr std::int64_t kMaxImagePixels = 40'000'000;

bool imageDimensionsAcceptable(std::int64_t width, std::int64_t height);

// PNG, JPEG or WebP, recognised by their signature (not by any declared type). Nothing for
// anything else, for damaged data and for images over the limits above.
std::optional<RgbaImage> decodeImage(std::span<const std::uint8_t> data);

struct DataUrl {
  std::string mediaType;  // lower-cased, without parameters; "text/plain" when absent
  std::string data;       // the decoded body
};

// "data:[<media type>][;base64],<data>". Base64 bodies may hold white space and may omit their
// padding; percent-escapes are decoded in the other form. Nothing when the text is not a data URL
// or its body is broken.
std::optional<DataUrl> parseDataUrl(std::string_view text);
std::optional<std::string> decodeBase64(std::string_view text);
std::string encodeBase64(std::span<const std::uint8_t> data);

}  // namespace velmora::printing
