/*
 * Turns a logo source, either an inline data URL or an address to fetch, into a centred ESC/POS
 * raster chunk. buildEscPosLogo fetches through fetchLogo unless the source is inline, then
 * decodes, scales to the size limits, draws on white and rasterises. LogoRenderer::render wraps
 * this with a mutex-guarded most-recently-used list keyed by source, size and width.
 */
#include "terminal/printing/escpos_logo.hpp"

#include <algorithm>
#include <new>
#include <span>
#include <stdexcept>

#include "terminal/printing/image_decode.hpp"
#include "terminal/printing/logo_raster.hpp"
#include "terminal/printing/text_format.hpp"
#include "terminal/runtime/console.hpp"

namespace velmora::printing {
namespace {

constexpr std::string_view kInlineImagePrefix = "data:image/";

std::span<const std::uint8_t> asBytes(const std::string& text) {
  return {reinterpret_cast<const std::uint8_t*>(text.data()), text.size()};
}

// This check is case-sensitive, unlike parseDataUrl, so a source such as "DATA:image/png,..." is
// handed to the fetcher first and only later parsed directly.
bool isInlineImage(std::string_view source) {
  return source.substr(0, kInlineImagePrefix.size()) == kInlineImagePrefix;
}

// Step 3: the fetch. Gives the image bytes, or logs why not and leaves `directBody` with what a
// plain image load of the address would have received.
std::optional<std::string> fetchLogo(const std::string& source, ResourceFetcher* fetcher,
                                     std::optional<std::string>& directBody) {
  std::string failure;
  if (!fetcher) {
    failure = "no fetcher for logo addresses";
  } else {
    FetchResponse response = fetcher->fetch(source);
    if (!response.received) {
      failure = response.error;
    } else if (!response.ok()) {
      failure = "Logo fetch failed (" + std::to_string(response.status) + ")";
    } else if (lowerAscii(response.contentType).rfind("image/", 0) != 0) {
      failure = "Fetched logo is not an image.";
      // Only this branch keeps the body, so decodeSourceDirectly tries it. decodeImage reads the
      // signature and ignores the declared type.
      directBody = std::move(response.body);
    } else {
      return std::move(response.body);
    }
  }
  runtime::consoleWarn("Unable to fetch external logo source for RAW printing:", failure);
  return std::nullopt;
}

std::optional<RgbaImage> decodeSourceDirectly(const std::string& source,
                                              const std::optional<std::string>& directBody) {
  // With no kept body, the source is parsed as a data URL, which yields nothing for a plain
  // address.
  if (directBody) return decodeImage(asBytes(*directBody));
  auto url = parseDataUrl(source);
  if (!url || url->mediaType.rfind("image/", 0) != 0) return std::nullopt;
  return decodeImage(asBytes(url->data));
}

struct LogoFailure : std::runtime_error {
  using std::runtime_error::runtime_error;
};

}  // namespace

EscPosLogo buildEscPosLogo(std::string_view rawSource, std::string_view logoSize, int widthMm,
                           ResourceFetcher* fetcher) {
  const std::string source(trimWhitespace(rawSource));
  if (source.empty()) return {};

  std::optional<std::string> fetched;
  std::optional<std::string> directBody;
  if (!isInlineImage(source)) fetched = fetchLogo(source, fetcher, directBody);

  try {
    std::optional<RgbaImage> image =
        fetched ? decodeImage(asBytes(*fetched)) : decodeSourceDirectly(source, directBody);
    if (!image) throw LogoFailure("Logo image decode failed.");

    const DotBox target =
        logoTargetSize(image->width, image->height, logoRasterLimits(logoSize, widthMm));
    RgbaImage surface;
    try {
      // Only an allocation failure here gives the canvas warning; one anywhere else in the try
      // gives the general warning.
      surface = drawOnWhite(*image, target.width, target.height);
    } catch (const std::bad_alloc&) {
      return {std::nullopt, std::string(kLogoWarningNoCanvas)};
    }
    const LogoRaster raster = rasterizeLogo(surface);

    EscPosStream out;
    out.command(ESC_COMMANDS.ALIGN_CENTER).append(raster.command).command(ESC_COMMANDS.FEED_LINE);
    return {out.take(), std::nullopt};
  } catch (const std::exception& error) {
    runtime::consoleWarn("Unable to build ESC/POS logo chunk:", error.what());
    return {std::nullopt, std::string(kLogoWarningFailed)};
  }
}

LogoRenderer::LogoRenderer(std::shared_ptr<ResourceFetcher> fetcher, const runtime::Clock& clock,
                           runtime::Millis fetchedMaxAgeMs, std::size_t capacity)
    : fetcher_(std::move(fetcher)),
      clock_(clock),
      fetchedMaxAgeMs_(fetchedMaxAgeMs),
      capacity_(capacity) {}

EscPosLogo LogoRenderer::render(std::string_view rawSource, std::string_view logoSize,
                                int widthMm) {
  // The source is trimmed before keys are compared, so sources that differ only by surrounding
  // white space share one entry.
  const std::string_view source = trimWhitespace(rawSource);
  if (source.empty()) return {};
  const bool expires = !isInlineImage(source);
  // The time is read before building, so madeAt marks the start of the build. With the default
  // 300000 ms, an entry made at 1000 is rebuilt from 301000 on.
  const runtime::Millis now = clock_.nowMs();
  {
    std::lock_guard lock(mutex_);
    for (auto it = entries_.begin(); it != entries_.end(); ++it) {
      if (it->source != source || it->logoSize != logoSize || it->widthMm != widthMm) continue;
      if (expires && now - it->madeAt >= fetchedMaxAgeMs_) {
        // The expired entry is dropped and the loop is left at once, because the iterator is no
        // longer valid. The chunk is then built afresh below.
        entries_.erase(it);
        break;
      }
      // A hit moves to the front, and its bytes are copied out while the lock is held.
      entries_.splice(entries_.begin(), entries_, it);
      return {entries_.front().bytes, std::nullopt};
    }
  }

  EscPosLogo logo = buildEscPosLogo(source, logoSize, widthMm, fetcher_.get());
  // Building runs outside the lock, so a slow fetch does not hold up other renders. Failed builds
  // and a capacity of zero store nothing, and the oldest entries fall off the back.
  if (logo.bytes && capacity_ > 0) {
    std::lock_guard lock(mutex_);
    entries_.push_front({std::string(source), std::string(logoSize), widthMm, now, *logo.bytes});
    while (entries_.size() > capacity_) entries_.pop_back();
  }
  return logo;
}

}  // namespace velmora::printing
