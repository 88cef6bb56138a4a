#pragma once

#include <list>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>

#include "terminal/printing/escpos.hpp"
#include "terminal/printing/resource_fetch.hpp"
#include "terminal/runtime/clock.hpp"

namespace velmora::printing {

inline constexpr std::string_view kLogoWarningNoCanvas = "Logo non imprime: canvas indisponible.";
inline constexpr std::string_view kLogoWarningFailed =
    "Logo non imprime. Utilisez un logo PNG/JPG via upload.";

// The logo chunk of a raw document: centred raster and a line feed, or nothing, and what the
// user should be told when the logo could not be printed.
struct EscPosLogo {
  std::optional<Bytes> bytes;
  std::optional<std::string> warning;
};

// Blocking (fetch and decode): run it on a worker. A source that is not an inline image
// ("data:image/...") is fetched first; when the fetch fails the configured source itself is
// decoded, so a server that sends a logo with the wrong media type still prints. `fetcher` may be
// null, in which case only inline images can print. Never throws.
EscPosLogo buildEscPosLogo(std::string_view source, std::string_view logoSize, int widthMm,
                           ResourceFetcher* fetcher);

// Converts logo sources once and keeps the chunks of the last few (source, size, width), so a
// busy till decodes its logo once rather than per ticket. Inline images never change; a fetched
// logo is fetched again once `fetchedMaxAgeMs` has passed. Failures are not kept. Thread-safe.
class LogoRenderer {
 public:
  LogoRenderer(std::shared_ptr<ResourceFetcher> fetcher, const runtime::Clock& clock,
               runtime::Millis fetchedMaxAgeMs = 5 * 60 * 1000, std::size_t capacity = 4);

  EscPosLogo render(std::string_view source, std::string_view logoSize, int widthMm);

 private:
  struct Entry {
    std::string source;
    std::string logoSize;
    int widthMm = 0;
    runtime::Millis madeAt = 0;
    Bytes bytes;
  };

  std::shared_ptr<ResourceFetcher> fetcher_;
  const runtime::Clock& clock_;
  runtime::Millis fetchedMaxAgeMs_;
  std::size_t capacity_;
  std::mutex mutex_;
  std::list<Entry> entries_;  // most recently used first
};

}  // namespace velmora::printing
