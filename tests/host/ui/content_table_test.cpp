/*
 * Tests the serving pieces for bundled web content: media types chosen from a path's extension, a
 * table that finds entries by exact, case-sensitive path and decompresses their brotli data once
 * and keeps it, refusal of a path listed twice, exact size checks in brotli_decompress, and the
 * content security policy text built from a list of hosts.
 */
#include "host/ui/content_table.hpp"

#include <gtest/gtest.h>

#include "host/ui/content_security_policy.hpp"
#include "tests/host/ui/small_content.hpp"

namespace velmora::host {
namespace {

// Only known lower-case extensions are matched; no extension, a dot in a folder name or an
// upper-case extension gives octet-stream.
TEST(MimeTypeTest, ByExtension) {
  const std::pair<const char*, const char*> cases[] = {
      {"/index.html", "text/html; charset=utf-8"},
      {"/assets/app.js", "text/javascript; charset=utf-8"},
      {"/assets/app.css", "text/css; charset=utf-8"},
      {"/icons/ticket.svg", "image/svg+xml"},
      {"/products-images/atay.png", "image/png"},
      {"/manifest.json", "application/json"},
      {"/favicon.ico", "image/x-icon"},
      {"/fonts/a.woff2", "font/woff2"},
      {"/README", "application/octet-stream"},
      {"/dir.v2/file", "application/octet-stream"},
      {"/x.PNG", "application/octet-stream"},
  };
  for (const auto& [path, type] : cases) EXPECT_EQ(mime_type_for(path), type) << path;
}

TEST(ContentTableTest, FindsExactPathsAndDecompresses) {
  const std::string big(100000, 'x');
  testing::SmallContent files({{"/index.html", "<p>bonjour</p>"}, {"/assets/app.js", big}});
  ContentTable table(files.entries());
  EXPECT_EQ(table.size(), 2u);
  const ContentEntry* entry = table.find("/assets/app.js");
  ASSERT_NE(entry, nullptr);
  EXPECT_LT(entry->brotli_size, big.size());
  EXPECT_EQ(table.plain(*entry), big);
  // The same data pointer from two calls shows the second returns the kept buffer instead of
  // decoding again.
  EXPECT_EQ(table.plain(*entry).data(), table.plain(*entry).data()) << "decoded once, then kept";
  EXPECT_EQ(table.find("/index.htm"), nullptr);
  EXPECT_EQ(table.find("/INDEX.html"), nullptr);
}

TEST(ContentTableTest, RefusesAPathListedTwice) {
  testing::SmallContent files({{"/a.js", "1"}, {"/b.js", "2"}});
  std::vector<ContentEntry> twice = {files.entries()[0], files.entries()[0]};
  EXPECT_THROW(ContentTable{twice}, std::invalid_argument);
}

// The expected size must equal the decoded length exactly: the sample text has 17 characters, so
// 16 and 18 are refused, as are truncated and non-brotli input.
TEST(BrotliDecompressTest, RefusesCorruptDataAndWrongSizes) {
  const std::string packed = testing::brotliCompress("bonjour la caisse");
  EXPECT_EQ(brotli_decompress(packed, 17), "bonjour la caisse");
  EXPECT_THROW(brotli_decompress(packed, 16), std::runtime_error);
  EXPECT_THROW(brotli_decompress(packed, 18), std::runtime_error);
  EXPECT_THROW(brotli_decompress(packed.substr(0, packed.size() - 2), 17), std::runtime_error);
  EXPECT_THROW(brotli_decompress("not brotli at all", 17), std::runtime_error);
}

// An empty host entry is skipped, and a host:port entry without a scheme is added twice, once with
// http and once with ws.
TEST(ContentSecurityPolicyTest, DirectivesAndBuildTimeHosts) {
  EXPECT_EQ(content_security_policy(
                {"http://ipc.localhost", "localhost:1420", "https://api.telegram.org"}),
            "default-src 'self'; img-src 'self' asset: data: blob:; style-src 'self' "
            "'unsafe-inline'; script-src 'self'; connect-src 'self' ipc: http://ipc.localhost "
            "http://localhost:1420 ws://localhost:1420 https://api.telegram.org");
  EXPECT_EQ(content_security_policy({"", "", "https://api.telegram.org"}),
            "default-src 'self'; img-src 'self' asset: data: blob:; style-src 'self' "
            "'unsafe-inline'; script-src 'self'; connect-src 'self' ipc: "
            "https://api.telegram.org");
}

}  // namespace
}  // namespace velmora::host
