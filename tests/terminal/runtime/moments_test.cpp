/*
 * Tests the moment helpers: millisecond UTC timestamps to and from ISO text, reading JSON moments
 * given as numbers or text, local time under the process TZ, and prefixed random ids.
 */
#include "terminal/runtime/moments.hpp"

#include <gtest/gtest.h>

#include <regex>
#include <set>

#include "terminal/runtime/ids.hpp"

namespace velmora::runtime {
namespace {

TEST(Moments, IsoTextRoundTrips) {
  struct Case {
    Millis ms;
    const char* iso;
  } cases[] = {
      {0, "1970-01-01T00:00:00.000Z"},
      {1736901000000, "2025-01-15T00:30:00.000Z"},
      {951782400000, "2000-02-29T00:00:00.000Z"},
      {-1, "1969-12-31T23:59:59.999Z"},
      {253402300799999, "9999-12-31T23:59:59.999Z"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(toIsoUtc(c.ms), c.iso);
    EXPECT_EQ(parseIsoUtc(c.iso), c.ms) << c.iso;
  }
}

TEST(Moments, ReadsOffsetsDatesAndEpochNumbers) {
  // An offset is subtracted, a date alone means midnight UTC, and ".5" is 500 ms.
  EXPECT_EQ(parseIsoUtc("2025-01-15T01:30:00+01:00"), parseIsoUtc("2025-01-15T00:30:00.000Z"));
  EXPECT_EQ(parseIsoUtc("2025-01-15"), parseIsoUtc("2025-01-15T00:00:00Z"));
  EXPECT_EQ(parseIsoUtc("2025-01-15T00:30:00.5Z"), 1736901000500);
  EXPECT_EQ(parseMoment(Json(1736901000000)), 1736901000000);
  EXPECT_EQ(parseMoment(Json(1736901000000.0)), 1736901000000);
  EXPECT_EQ(parseMoment(Json("2025-01-15T00:30:00.000Z")), 1736901000000);
  // Rejects a year alone, month 13, hour 25, a broken time and trailing text.
  for (const char* bad : {"", "2025", "2025-13-01", "2025-01-15T25:00:00Z", "2025-01-15Tx",
                          "2025-01-15T00:30:00Zjunk", "not a date"}) {
    EXPECT_FALSE(parseIsoUtc(bad).has_value()) << bad;
  }
  EXPECT_FALSE(parseMoment(Json(nullptr)).has_value());
  EXPECT_FALSE(parseMoment(Json::object()).has_value());
}

TEST(Moments, LocalTimeFollowsTz) {
  // The tests run with TZ=Africa/Casablanca (UTC+1 outside Ramadan periods).
  const Millis utcMidnight = *parseIsoUtc("2025-01-15T00:00:00Z");
  const LocalTime lt = toLocal(utcMidnight);
  EXPECT_EQ(lt.hour, 1);
  EXPECT_EQ(startOfLocalDay(utcMidnight), *parseIsoUtc("2025-01-14T23:00:00Z"));
  // An out-of-range day rolls over: day 32 of month 1 equals day 1 of month 2.
  EXPECT_EQ(fromLocal(2025, 1, 32), fromLocal(2025, 2, 1));
}

TEST(Ids, PrefixedRandomUuids) {
  // Prefix, dash, then a version 4 UUID whose variant nibble is 8, 9, a or b.
  const std::regex shape(
      "order-[0-9a-f]{8}-[0-9a-f]{4}-4[0-9a-f]{3}-[89ab][0-9a-f]{3}-[0-9a-f]{12}");
  std::set<std::string> seen;
  for (int i = 0; i < 200; ++i) {
    const auto id = generateId("order");
    EXPECT_TRUE(std::regex_match(id, shape)) << id;
    seen.insert(id);
  }
  EXPECT_EQ(seen.size(), 200u);
  EXPECT_EQ(randomHex(8).size(), 8u);
}

}  // namespace
}  // namespace velmora::runtime
