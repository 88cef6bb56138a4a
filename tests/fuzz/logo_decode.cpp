// The logo path takes whatever the settings hold (an uploaded file, a pasted data URL, a download):
// no input may crash it, exhaust memory or give a raster the printer can't take.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <span>
#include <string>

#include "terminal/printing/escpos_logo.hpp"
#include "terminal/printing/image_decode.hpp"
#include "terminal/printing/logo_raster.hpp"
#include "terminal/printing/text_format.hpp"

using namespace velmora;

namespace {

// Exactly one of bytes and warning, except for a blank source, which gives neither.
void checkChunk(const printing::EscPosLogo& logo, printing::DotBox limits, bool blankSource) {
  if (logo.bytes && logo.warning) abort();
  if (!logo.bytes && !logo.warning && !blankSource) abort();
  if (!logo.bytes) return;
  const printing::Bytes& b = *logo.bytes;
  // ALIGN_CENTER, GS v 0 0 xL xH yL yH, bitmap, LF.
  if (b.size() < 12 || b[0] != 0x1B || b[3] != 0x1D || b[4] != 0x76 || b.back() != 0x0A) abort();
  const int widthBytes = b[7] | (b[8] << 8);
  const int height = b[9] | (b[10] << 8);
  if (widthBytes < 1 || height < printing::kMinimumLogoDots) abort();
  if (widthBytes * 8 > limits.width + 7 || height > limits.height) abort();
  if (b.size() != 3 + 8 + static_cast<std::size_t>(widthBytes) * height + 1) abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 1) return 0;
  static const char* const kSizes[] = {"small", "normal", "large", "xlarge"};
  const char* logoSize = kSizes[data[0] & 3];
  const int widthMm = (data[0] & 4) ? 58 : 80;
  const std::span<const std::uint8_t> body = std::span(data, size).subspan(1);
  const std::string bytes(reinterpret_cast<const char*>(body.data()), body.size());
  const printing::DotBox limits = printing::logoRasterLimits(logoSize, widthMm);

  if (auto image = printing::decodeImage(body)) {
    if (!printing::imageDimensionsAcceptable(image->width, image->height)) abort();
    if (image->pixels.size() != static_cast<std::size_t>(image->width) * image->height * 4) abort();
  }
  // The same bytes as an uploaded logo, and as text that may itself be a data URL.
  checkChunk(printing::buildEscPosLogo("data:image/png;base64," + printing::encodeBase64(body),
                                       logoSize, widthMm, nullptr),
             limits, false);
  if (data[0] & 8) {
    checkChunk(printing::buildEscPosLogo(bytes, logoSize, widthMm, nullptr), limits,
               printing::trimWhitespace(bytes).empty());
  }
  return 0;
}
