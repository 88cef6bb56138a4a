/*
 * Tests the build-time embedder against real folders written into a temporary directory.
 * collect_sources maps both trees to URL paths and rejects clashes, bad names and missing folders.
 * pack compresses each file, and render_source emits a C++ table whose bytes and entries are read
 * back and compared.
 */
#include "tools/embed/embed.hpp"

#include <brotli/decode.h>
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <regex>

#include "tests/support/temp_dir.hpp"

namespace velmora::embed {
namespace {

using testing::TempDir;
using testing::writeFile;

// Brotli-decodes into a buffer sized to the original length; decoded starts as that capacity and
// comes back as the count written, which trims the result.
std::string decompress(const std::string& packed, std::size_t size) {
  std::string out(size, '\0');
  std::size_t decoded = size;
  EXPECT_EQ(
      BrotliDecoderDecompress(packed.size(), reinterpret_cast<const std::uint8_t*>(packed.data()),
                              &decoded, reinterpret_cast<std::uint8_t*>(out.data())),
      BROTLI_DECODER_RESULT_SUCCESS);
  out.resize(decoded);
  return out;
}

class EmbedTest : public ::testing::Test {
 protected:
  // Creates the parent folders first, so a relative path of any depth can be written; the default
  // content is a single byte.
  void file(const std::string& relative, const std::string& text = "x") {
    std::filesystem::create_directories((dir_ / relative).parent_path());
    writeFile(dir_ / relative, text);
  }
  std::filesystem::path web() const { return dir_ / "web"; }
  std::filesystem::path assets() const { return dir_ / "assets"; }

  TempDir dir_;
};

TEST_F(EmbedTest, BundleAndAssetsAreServedAtTheirUrlPaths) {
  file("web/index.html");
  file("web/assets/app.js");
  file("web/assets/chunk-AB12.js");
  file("assets/icons/Impression.svg");
  file("assets/products-images/atay.png");
  file("assets/pwa-192x192.png");
  file("assets/velmora-svg.svg");
  file("assets/sources/products-images/atay.svg");
  file("assets/sources/render.sh");
  file("assets/.gitkeep");
  file("assets/icons/.draft.svg");

  std::vector<std::string> urls;
  for (const auto& source : collect_sources(web(), assets())) urls.push_back(source.url);
  // URLs come back sorted; web files keep their whole path, web/assets included, while assets/
  // files are served from the root, and sources/ and dot-named files are left out.
  EXPECT_THAT(urls, ::testing::ElementsAre("/assets/app.js", "/assets/chunk-AB12.js",
                                           "/icons/Impression.svg", "/index.html",
                                           "/products-images/atay.png", "/pwa-192x192.png",
                                           "/velmora-svg.svg"));
}

TEST_F(EmbedTest, RefusesTwoFilesForOneUrlAndNamesThatCanNotBeServed) {
  file("web/index.html");
  file("web/icons/ticket.svg");
  file("assets/icons/ticket.svg");
  EXPECT_THROW(collect_sources(web(), assets()), std::runtime_error);

  // With the clash removed, the space in the next name is the only cause left for the second
  // throw.
  std::filesystem::remove(web() / "icons/ticket.svg");
  file("assets/icons/fin de service.svg");
  EXPECT_THROW(collect_sources(web(), assets()), std::runtime_error);

  EXPECT_THROW(collect_sources(dir_ / "missing", assets()), std::runtime_error);
}

// The generated source, read back: every array holds the compressed bytes, every entry names its
// URL, its array and the original size.
TEST_F(EmbedTest, GeneratedSourceHoldsTheCompressedBytes) {
  std::string binary;
  // Since 37 and 256 share no factor, every 256 consecutive values of i give every byte value
  // once, including zero and bytes above 127.
  for (int i = 0; i < 600; ++i) binary.push_back(static_cast<char>(i * 37 % 256));
  file("web/index.html", "<!doctype html><p>Bonjour, caisse prête.</p>");
  file("assets/products-images/atay.png", binary);
  const auto files = pack(collect_sources(web(), assets()));
  ASSERT_EQ(files.size(), 2u);
  // Sources are sorted by URL, so /index.html comes before /products-images/atay.png.
  EXPECT_EQ(decompress(files[0].compressed, files[0].size),
            "<!doctype html><p>Bonjour, caisse prête.</p>");
  EXPECT_EQ(decompress(files[1].compressed, files[1].size), binary);

  const std::string cpp = render_source(files);
  EXPECT_THAT(cpp, ::testing::HasSubstr("std::span<const ContentEntry> embedded_content()"));
  for (std::size_t i = 0; i < files.size(); ++i) {
    const std::string name = "kFile" + std::to_string(i);
    const auto begin = cpp.find(name + "[] = {");
    ASSERT_NE(begin, std::string::npos);
    const auto end = cpp.find("};", begin);
    std::string bytes;
    const std::string list = cpp.substr(begin, end - begin);
    // The trailing comma keeps the digit in the array's own name from being read as a byte.
    const std::regex number(R"((\d+),)");
    for (auto it = std::sregex_iterator(list.begin(), list.end(), number);
         it != std::sregex_iterator(); ++it) {
      bytes.push_back(static_cast<char>(std::stoi((*it)[1])));
    }
    EXPECT_EQ(bytes, files[i].compressed) << files[i].url;
    // Each entry must pair the URL with its array, the array's compressed length and the size
    // before compression.
    EXPECT_THAT(cpp, ::testing::HasSubstr("{\"" + files[i].url + "\", " + name + ", sizeof " +
                                          name + ", " + std::to_string(files[i].size) + "u}"));
  }
}

}  // namespace
}  // namespace velmora::embed
