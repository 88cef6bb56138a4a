/*
 * Tests how a logo source (blank, a data URL, an absolute address or an application path) becomes
 * the ESC/POS bytes that print it, through `buildEscPosLogo` and the caching `LogoRenderer`. The
 * output is decoded with the test ESC/POS decoder and checked dot by dot. Network paths go through
 * a real `CurlResourceFetcher` against a local httplib server, and caching uses a fake fetcher
 * plus a manual clock. Failures are checked in two places: the returned warning, and the console
 * lines gathered by `ConsoleCapture`.
 */
#include "terminal/printing/escpos_logo.hpp"

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <httplib.h>

#include <atomic>
#include <condition_variable>
#include <mutex>
#include <thread>

#include "terminal/printing/text_format.hpp"
#include "terminal/runtime/console.hpp"
#include "tests/support/escpos_decoder.hpp"
#include "tests/support/manual_clock.hpp"
#include "tests/terminal/printing/image_fixtures.hpp"

namespace velmora::printing {
namespace {

using ::testing::HasSubstr;
using testing::RgbaPixels;

// Console lines written while it lives.
class ConsoleCapture {
 public:
  // Installs a sink that records each line and keeps the sink it replaced, so that nested or later
  // captures restore the chain in destructor order. The mutex guards the lines because logging may
  // happen on another thread.
  ConsoleCapture() {
    previous_ = runtime::setConsoleSink([this](std::string_view, const std::string& line) {
      std::lock_guard lock(mutex_);
      lines_.push_back(line);
    });
  }
  ~ConsoleCapture() { runtime::setConsoleSink(previous_); }
  std::string all() {
    std::lock_guard lock(mutex_);
    std::string out;
    for (const auto& line : lines_) out += line + "\n";
    return out;
  }

 private:
  std::mutex mutex_;
  std::vector<std::string> lines_;
  runtime::ConsoleSink previous_;
};

// An HTTP server on 127.0.0.1 for the fetch path, with a handler per path.
class LoopbackServer {
 public:
  // `bind_to_any_port` picks a free port before the listening thread starts, so `url()` is valid
  // as soon as the constructor returns.
  LoopbackServer() {
    port_ = server_.bind_to_any_port("127.0.0.1");
    thread_ = std::thread([this] { server_.listen_after_bind(); });
  }
  // `stop()` must come first, otherwise `join()` would wait forever on `listen_after_bind`.
  ~LoopbackServer() {
    server_.stop();
    thread_.join();
  }
  void serve(const std::string& path, int status, std::string type, std::string body) {
    // The handler captures `body`, `type` and `status` by value because it runs long after `serve`
    // returns. `hits_` is atomic because handlers run on the server's threads.
    server_.Get(path, [=, this](const httplib::Request&, httplib::Response& res) {
      ++hits_;
      res.status = status;
      res.set_content(body, type.c_str());
    });
  }
  httplib::Server& server() { return server_; }
  std::string url(const std::string& path) const {
    return "http://127.0.0.1:" + std::to_string(port_) + path;
  }
  std::string origin() const { return "http://127.0.0.1:" + std::to_string(port_); }
  int hits() const { return hits_; }

 private:
  httplib::Server server_;
  int port_ = 0;
  std::thread thread_;
  std::atomic<int> hits_{0};
};

// Builds an image whose left `width / 2` columns are black and whose remaining columns are white,
// so a test can check both sides of the printed raster.
std::string checkerPng(int width, int height) {
  RgbaPixels pixels = RgbaPixels::solid(width, height, 255, 255, 255);
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width / 2; ++x) pixels.set(x, y, 0, 0, 0);
  }
  return testing::encodePng(pixels);
}

// Expects the logo to decode cleanly into exactly one raster followed by one line feed. On failure
// it returns an empty raster, so later checks fail instead of dereferencing missing bytes.
testing::PrintedRaster onlyRaster(const EscPosLogo& logo) {
  EXPECT_TRUE(logo.bytes);
  if (!logo.bytes) return {};
  const auto receipt = testing::decodeEscPos(*logo.bytes);
  EXPECT_TRUE(receipt.problems.empty()) << ::testing::PrintToString(receipt.problems);
  EXPECT_EQ(receipt.transcript().size(), 2u);  // the image, then the line feed
  EXPECT_EQ(receipt.rasters().size(), 1u);
  return receipt.rasters().empty() ? testing::PrintedRaster{} : receipt.rasters()[0];
}

TEST(EscPosLogo, NoSourceGivesNothingAndNoWarning) {
  // A source that is only whitespace counts as absent, which gives neither bytes nor a warning.
  const EscPosLogo logo = buildEscPosLogo("   ", "normal", 80, nullptr);
  EXPECT_FALSE(logo.bytes);
  EXPECT_FALSE(logo.warning);
}

TEST(EscPosLogo, InlinePngIsScaledCentredAndRasterised) {
  const std::string source = testing::dataUrl("image/png", checkerPng(1000, 1000));
  const EscPosLogo logo = buildEscPosLogo(source, "normal", 80, nullptr);
  EXPECT_FALSE(logo.warning);
  ASSERT_TRUE(logo.bytes);
  // The chunk opens with the same bytes as the table's centring command, so the image is centred
  // before it is printed.
  EXPECT_EQ(Bytes(logo.bytes->begin(), logo.bytes->begin() + 3), (Bytes{0x1B, 0x61, 0x01}));
  const testing::PrintedRaster raster = onlyRaster(logo);
  // At 80 width with the normal size, the 1000-pixel image is scaled down to 110 dots. It needs
  // ceil(110 / 8) = 14 bytes per row, so dots 110 and 111 are padding.
  EXPECT_EQ(raster.widthBytes, 14);  // 110 dots
  EXPECT_EQ(raster.height, 110);
  EXPECT_TRUE(raster.dot(10, 50));    // black half
  EXPECT_FALSE(raster.dot(100, 50));  // white half
  EXPECT_FALSE(raster.dot(111, 50));  // padding of the last byte
}

TEST(EscPosLogo, TinyLogoBecomesEightDotsAndTransparencyIsWhite) {
  // A 4×4 image that is transparent except for one black pixel. At small size on 58 width it grows
  // to 8 dots, a factor of 2, and the transparent pixels print as white.
  RgbaPixels pixels = RgbaPixels::solid(4, 4, 0, 0, 0, 0);
  pixels.set(0, 0, 0, 0, 0);
  const EscPosLogo logo = buildEscPosLogo(testing::dataUrl("image/png", testing::encodePng(pixels)),
                                          "small", 58, nullptr);
  const testing::PrintedRaster raster = onlyRaster(logo);
  EXPECT_EQ(raster.widthBytes, 1);
  EXPECT_EQ(raster.height, 8);
  EXPECT_EQ(raster.blackDots(), 4u);  // the one opaque pixel, two dots by two
}

TEST(EscPosLogo, JpegAndWebpSourcesPrint) {
  // A uniform dark grey (20, 20, 20) falls on the black side of the threshold, so all 40 × 20 dots
  // print.
  RgbaPixels pixels = RgbaPixels::solid(40, 20, 20, 20, 20);
  for (const std::string& source :
       {testing::dataUrl("image/jpeg", testing::encodeJpeg(pixels)),
        testing::dataUrl("image/webp", testing::encodeWebpLossless(pixels))}) {
    const testing::PrintedRaster raster =
        onlyRaster(buildEscPosLogo(source, "normal", 80, nullptr));
    EXPECT_EQ(raster.height, 20);
    EXPECT_EQ(raster.blackDots(), 40u * 20u);
  }
}

TEST(EscPosLogo, BadInlineSourcesPrintNothingWithTheUploadWarning) {
  ConsoleCapture console;
  // Covers four kinds of bad input: bad encoding, data that is not an image, a cut-off image, and
  // a header that claims 20000×20000 and is refused. Each one must fail the same way.
  const std::vector<std::pair<const char*, std::string>> cases = {
      {"broken base64", "data:image/png;base64,%%%not-base64%%%"},
      {"not an image", testing::dataUrl("image/png", "plain text, not a picture")},
      {"truncated png", testing::dataUrl("image/png", checkerPng(50, 50).substr(0, 60))},
      {"absurd header", testing::dataUrl("image/png", testing::pngWithClaimedSize(20000, 20000))},
  };
  for (const auto& [name, source] : cases) {
    const EscPosLogo logo = buildEscPosLogo(source, "normal", 80, nullptr);
    EXPECT_FALSE(logo.bytes) << name;
    EXPECT_EQ(logo.warning, std::string(kLogoWarningFailed)) << name;
  }
  EXPECT_THAT(console.all(),
              HasSubstr("Unable to build ESC/POS logo chunk: Logo image decode failed."));
}

TEST(EscPosLogo, FetchedImagePrints) {
  LoopbackServer server;
  server.serve("/logo.png", 200, "image/png", checkerPng(64, 32));
  CurlResourceFetcher fetcher;
  const testing::PrintedRaster raster =
      onlyRaster(buildEscPosLogo(server.url("/logo.png"), "normal", 80, &fetcher));
  EXPECT_EQ(raster.widthBytes, 8);
  EXPECT_EQ(raster.height, 32);
}

// A source starting with "/" is resolved against `baseUrl`. Without a base address the fetch fails
// and the logo is dropped with the standard warning.
TEST(EscPosLogo, ApplicationPathIsFetchedFromTheBaseAddress) {
  LoopbackServer server;
  server.serve("/assets/logo.png", 200, "image/png", checkerPng(16, 16));
  HttpFetchOptions options;
  options.baseUrl = server.origin() + "/";
  CurlResourceFetcher fetcher(options);
  EXPECT_EQ(onlyRaster(buildEscPosLogo("/assets/logo.png", "normal", 80, &fetcher)).height, 16);

  ConsoleCapture console;
  CurlResourceFetcher withoutBase;
  const EscPosLogo logo = buildEscPosLogo("/assets/logo.png", "normal", 80, &withoutBase);
  EXPECT_EQ(logo.warning, std::string(kLogoWarningFailed));
  EXPECT_THAT(console.all(), HasSubstr("Unable to fetch external logo source for RAW printing:"));
}

// The server labels a real PNG as octet-stream. The fetch check logs a complaint, but the body
// still decodes, so no warning is returned. The single hit shows that nothing was fetched twice.
TEST(EscPosLogo, ImageSentWithTheWrongMediaTypeStillPrintsFromTheSourceItself) {
  LoopbackServer server;
  server.serve("/logo", 200, "application/octet-stream", checkerPng(24, 24));
  CurlResourceFetcher fetcher;
  ConsoleCapture console;
  const EscPosLogo logo = buildEscPosLogo(server.url("/logo"), "normal", 80, &fetcher);
  EXPECT_FALSE(logo.warning);
  EXPECT_EQ(onlyRaster(logo).height, 24);
  EXPECT_THAT(console.all(), HasSubstr("Unable to fetch external logo source for RAW printing: "
                                       "Fetched logo is not an image."));
  EXPECT_EQ(server.hits(), 1);
}

TEST(EscPosLogo, FailedFetchesAreLoggedAndTheDocumentGoesWithoutLogo) {
  LoopbackServer server;
  // The 404 route serves a valid PNG body, which shows that the status alone rejects it.
  server.serve("/missing.png", 404, "image/png", checkerPng(8, 8));
  server.serve("/page", 200, "text/html", "<html>not a logo</html>");
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"/missing.png", "Logo fetch failed (404)"},
      {"/page", "Fetched logo is not an image."},
  };
  CurlResourceFetcher fetcher;
  for (const auto& [path, logged] : cases) {
    ConsoleCapture console;
    const EscPosLogo logo = buildEscPosLogo(server.url(path), "normal", 80, &fetcher);
    EXPECT_FALSE(logo.bytes) << path;
    EXPECT_EQ(logo.warning, std::string(kLogoWarningFailed)) << path;
    EXPECT_THAT(console.all(), HasSubstr(logged));
  }
}

TEST(EscPosLogo, OversizedDownloadIsCutOff) {
  LoopbackServer server;
  // A 64 KiB body against a 16 KiB limit: the fetch reports nothing received and names the limit
  // in its error.
  server.serve("/huge.png", 200, "image/png", std::string(64 * 1024, 'x'));
  HttpFetchOptions options;
  options.maxBodyBytes = 16 * 1024;
  CurlResourceFetcher fetcher(options);
  const FetchResponse response = fetcher.fetch(server.url("/huge.png"));
  EXPECT_FALSE(response.received);
  EXPECT_THAT(response.error, HasSubstr("larger than 16384 bytes"));
}

TEST(EscPosLogo, UnansweredFetchTimesOut) {
  LoopbackServer server;
  std::mutex mutex;
  std::condition_variable released;
  bool release = false;
  // The handler blocks until `release` is set, so the 300 ms client timeout is what ends the
  // fetch.
  server.server().Get("/slow.png", [&](const httplib::Request&, httplib::Response& res) {
    std::unique_lock lock(mutex);
    released.wait(lock, [&] { return release; });
    res.set_content("late", "image/png");
  });
  HttpFetchOptions options;
  options.timeoutMs = 300;
  CurlResourceFetcher fetcher(options);
  const FetchResponse response = fetcher.fetch(server.url("/slow.png"));
  {
    std::lock_guard lock(mutex);
    release = true;
  }
  released.notify_all();
  EXPECT_FALSE(response.received);
  EXPECT_THAT(lowerAscii(response.error), HasSubstr("timed out"));
}

// Counts fetches and answers from a table.
class CountingFetcher final : public ResourceFetcher {
 public:
  // `source` is ignored. Each call counts itself and answers 200 image/png with whatever `body`
  // holds at that moment, so a test can swap the body between renders.
  FetchResponse fetch(const std::string& source) override {
    ++calls;
    FetchResponse response;
    response.received = true;
    response.status = 200;
    response.contentType = "image/png";
    response.body = body;
    return response;
  }
  std::string body;
  int calls = 0;
};

TEST(LogoRenderer, KeepsInlineLogosAndRefetchesAddressesOnceStale) {
  auto fetcher = std::make_shared<CountingFetcher>();
  fetcher->body = checkerPng(32, 32);
  testing::ManualClock clock;
  // The cache lifetime is 60,000 ms. The port-9 address is never contacted, because all fetching
  // goes through `CountingFetcher`.
  LogoRenderer renderer(fetcher, clock, 60'000);

  const std::string address = "http://127.0.0.1:9/logo.png";
  ASSERT_TRUE(renderer.render(address, "normal", 80).bytes);
  ASSERT_TRUE(renderer.render(address, "normal", 80).bytes);
  EXPECT_EQ(fetcher->calls, 1);
  ASSERT_TRUE(renderer.render(address, "large", 80).bytes);  // another size is another chunk
  EXPECT_EQ(fetcher->calls, 2);
  // After exactly 60,000 ms the cached entry counts as stale and is fetched again.
  clock.advance(60'000);
  ASSERT_TRUE(renderer.render(address, "normal", 80).bytes);
  EXPECT_EQ(fetcher->calls, 3);

  const std::string inline_ = testing::dataUrl("image/png", checkerPng(16, 16));
  const EscPosLogo first = renderer.render(inline_, "normal", 80);
  // A whole day later the inline logo still returns the same bytes and causes no fetch, so data
  // URLs are not expired like addresses are.
  clock.advance(24 * 3'600'000);
  EXPECT_EQ(renderer.render(inline_, "normal", 80).bytes, first.bytes);
  EXPECT_EQ(fetcher->calls, 3);
}

TEST(LogoRenderer, FailuresAreTriedAgain) {
  auto fetcher = std::make_shared<CountingFetcher>();
  fetcher->body = "not yet an image";
  testing::ManualClock clock;
  LogoRenderer renderer(fetcher, clock);
  const std::string address = "http://127.0.0.1:9/logo.png";
  // A failed render is not cached. The second call fetches again and succeeds once the body has
  // become a real image.
  EXPECT_TRUE(renderer.render(address, "normal", 80).warning);
  fetcher->body = checkerPng(8, 8);
  const EscPosLogo logo = renderer.render(address, "normal", 80);
  EXPECT_TRUE(logo.bytes);
  EXPECT_FALSE(logo.warning);
  EXPECT_EQ(fetcher->calls, 2);
}

}  // namespace
}  // namespace velmora::printing
