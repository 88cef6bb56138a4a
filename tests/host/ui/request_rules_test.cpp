/*
 * Table-driven checks of the pure request rules. They cover which targets map to a content key or
 * a call name, which Host and Origin values pass for a port, how one cookie is picked from a
 * Cookie header, and when Accept-Encoding allows brotli. A null expected key means the input must
 * be refused.
 */
#include "host/ui/request_rules.hpp"

#include <gtest/gtest.h>

namespace velmora::host {
namespace {

// Pairs a request target with what the rule under test must return for it.
struct PathCase {
  const char* target;
  const char* key;  // nullptr: refused
};

TEST(ContentPathTest, OnlyPlainPathsReachTheTable) {
  // Accepted targets change only in two ways: the root maps to /index.html, and a query or
  // fragment is dropped. Dot segments, empty segments, trailing slashes, percent escapes in either
  // case, backslashes, spaces, relative or empty targets, control bytes and non-ASCII bytes are
  // all refused.
  const PathCase cases[] = {
      {"/", "/index.html"},
      {"/index.html", "/index.html"},
      {"/assets/app.js?v=3", "/assets/app.js"},
      {"/icons/Impression.svg#x", "/icons/Impression.svg"},
      {"/../index.html", nullptr},
      {"/icons/../index.html", nullptr},
      {"/icons/..", nullptr},
      {"/./index.html", nullptr},
      {"//index.html", nullptr},
      {"/icons/", nullptr},
      {"/%2e%2e/index.html", nullptr},
      {"/%2E%2E/index.html", nullptr},
      {"/icons%2fticket.svg", nullptr},
      {"/icons\\ticket.svg", nullptr},
      {"/a b", nullptr},
      {"index.html", nullptr},
      {"", nullptr},
      {"/\x7f", nullptr},
      {"/caf\xc3\xa9.png", nullptr},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.target);
    const auto key = content_path(c.target);
    if (c.key) {
      ASSERT_TRUE(key.has_value());
      EXPECT_EQ(*key, c.key);
    } else {
      // The streamed message is evaluated only when the check fails, that is when a refused target
      // did yield a value, so the dereference never touches an empty optional.
      EXPECT_FALSE(key.has_value()) << *key;
    }
  }
}

TEST(CallNameTest, NamesAreTakenFromTheRawTargetOnly) {
  // Unlike content paths, a call name refuses a query string. It also refuses any escape, a slash,
  // a leading or trailing dot, and a prefix other than the one passed.
  const PathCase cases[] = {
      {"/api/app.info", "app.info"},
      {"/api/till.add-item_2", "till.add-item_2"},
      {"/api/", nullptr},
      {"/api/app%2einfo", nullptr},
      {"/api/app.info?x=1", nullptr},
      {"/api/../bridge/get_settings", nullptr},
      {"/api/a/b", nullptr},
      {"/api/.hidden", nullptr},
      {"/api/trailing.", nullptr},
      {"/bridge/app.info", nullptr},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.target);
    const auto name = call_name(c.target, "/api/");
    if (c.key) {
      ASSERT_TRUE(name.has_value());
      EXPECT_EQ(*name, c.key);
    } else {
      EXPECT_FALSE(name.has_value()) << *name;
    }
  }
  // A 129-character name is refused on its length alone.
  EXPECT_FALSE(call_name("/api/" + std::string(129, 'a'), "/api/").has_value());
}

TEST(HostHeaderTest, OnlyTheExactLoopbackAuthority) {
  EXPECT_TRUE(host_header_ok("127.0.0.1:8123", 8123));
  for (const char* host : {"127.0.0.1:8124", "localhost:8123", "127.0.0.1", "127.0.0.1:8123 ",
                           "[::1]:8123", "evil.test:8123", "", "127.0.0.1:08123"}) {
    EXPECT_FALSE(host_header_ok(host, 8123)) << host;
  }
}

TEST(OriginTest, NoneOrSameOrigin) {
  // An absent Origin passes, but an empty string or "null" does not. A trailing slash or another
  // scheme fails as well.
  EXPECT_TRUE(origin_ok(std::nullopt, 8123));
  EXPECT_TRUE(origin_ok("http://127.0.0.1:8123", 8123));
  for (const char* origin : {"null", "http://127.0.0.1:1", "https://127.0.0.1:8123",
                             "http://localhost:8123", "", "http://127.0.0.1:8123/"}) {
    EXPECT_FALSE(origin_ok(std::string(origin), 8123)) << origin;
  }
}

TEST(CookieValueTest, FindsTheNamedCookieAmongOthers) {
  // The whole name must be followed by '='. Spaces around the value are trimmed, and an empty
  // value comes back as an empty string rather than nullopt.
  EXPECT_EQ(cookie_value("velmora_session=abc", "velmora_session"), "abc");
  EXPECT_EQ(cookie_value("a=1; velmora_session=abc ; b=2", "velmora_session"), "abc");
  EXPECT_EQ(cookie_value("xvelmora_session=abc", "velmora_session"), std::nullopt);
  EXPECT_EQ(cookie_value("velmora_session", "velmora_session"), std::nullopt);
  EXPECT_EQ(cookie_value("", "velmora_session"), std::nullopt);
  EXPECT_EQ(cookie_value("velmora_session=", "velmora_session"), "");
}

TEST(AcceptsBrotliTest, ReadsTheListAndItsWeights) {
  // The token is matched without regard to case. A weight of zero in any spelling counts as
  // refusal, and a wildcard does not count as brotli.
  const std::pair<const char*, bool> cases[] = {
      {"br", true},
      {"gzip, deflate, br", true},
      {"gzip, BR;q=0.5", true},
      {"br;q=0", false},
      {"br; q=0.000", false},
      {"gzip, deflate", false},
      {"brotli", false},
      {"", false},
      {"*", false},
  };
  for (const auto& [header, expected] : cases)
    EXPECT_EQ(accepts_brotli(header), expected) << header;
}

}  // namespace
}  // namespace velmora::host
