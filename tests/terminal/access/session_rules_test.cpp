/*
 * Tests the pure session rules: mapping a moment to its business day given a start hour, the
 * six-hour inactivity check and which timestamp it measures from. It also covers the notes and
 * severity for each close reason and how the closing amount is derived.
 */
#include "terminal/access/session_rules.hpp"

#include <gtest/gtest.h>

#include <limits>

#include "terminal/runtime/moments.hpp"

namespace velmora::access {
namespace {

using runtime::fromLocal;

TEST(BusinessDay, BelongsToThePreviousDayBeforeTheStartHour) {
  struct Case {
    Millis moment;
    double startHour;
    Millis expected;
  };
  // A moment before the start hour belongs to the previous calendar day, so 05:59:59.999 falls on
  // the day before while 06:00 starts its own day.
  const Case cases[] = {
      {fromLocal(2025, 1, 2, 5, 59, 59, 999), 6, fromLocal(2025, 1, 1)},
      {fromLocal(2025, 1, 2, 6, 0), 6, fromLocal(2025, 1, 2)},
      {fromLocal(2025, 1, 1, 23, 0), 6, fromLocal(2025, 1, 1)},
      // Month and year boundaries.
      {fromLocal(2025, 3, 1, 2, 0), 6, fromLocal(2025, 2, 28)},
      {fromLocal(2025, 1, 1, 0, 30), 6, fromLocal(2024, 12, 31)},
      // Start hour floored, clamped, and 0 meaning calendar days.
      {fromLocal(2025, 1, 2, 5, 0), 5.9, fromLocal(2025, 1, 2)},
      {fromLocal(2025, 1, 2, 5, 0), 0, fromLocal(2025, 1, 2)},
      {fromLocal(2025, 1, 2, 5, 0), -3, fromLocal(2025, 1, 2)},
      {fromLocal(2025, 1, 2, 22, 0), 40, fromLocal(2025, 1, 1)},
      {fromLocal(2025, 1, 2, 5, 0), std::numeric_limits<double>::quiet_NaN(),
       fromLocal(2025, 1, 2)},
  };
  // Start 5.9 floors to 5, so 05:00 is already the new day. -3 and NaN give the same day as 0. 40
  // is clamped to an hour still after 22:00, so 22:00 stays on the previous day.
  for (const auto& c : cases) {
    EXPECT_EQ(businessDayOf(c.moment, c.startHour), c.expected)
        << runtime::toIsoUtc(c.moment) << " start " << c.startHour;
  }
  // 23:00 and 05:59 the next morning share one business day; 06:00 begins the next.
  EXPECT_TRUE(sameBusinessDay(fromLocal(2025, 1, 1, 23), fromLocal(2025, 1, 2, 5, 59)));
  EXPECT_FALSE(sameBusinessDay(fromLocal(2025, 1, 1, 23), fromLocal(2025, 1, 2, 6)));
}

// Builds a session with only the given timestamps set and the others absent.
data::CashSession sessionWith(std::optional<Millis> last, std::optional<Millis> opened,
                              std::optional<Millis> start) {
  data::CashSession s;
  if (last) s.lastActivityAt = data::Moment{*last};
  if (opened) s.openedAt = data::Moment{*opened};
  if (start) s.startTime = data::Moment{*start};
  return s;
}

TEST(Inactivity, SixHoursToTheMillisecond) {
  const Millis t = fromLocal(2025, 1, 15, 9);
  const auto s = sessionWith(t, t, t);
  // The bound is inclusive: exactly SESSION_INACTIVITY_MS since the last activity already counts
  // as inactive.
  EXPECT_TRUE(isSessionInactive(s, t + SESSION_INACTIVITY_MS));
  EXPECT_FALSE(isSessionInactive(s, t + SESSION_INACTIVITY_MS - 1));
}

TEST(Inactivity, FirstValidDateCounts) {
  const Millis t = fromLocal(2025, 1, 15, 9);
  const Millis now = t + SESSION_INACTIVITY_MS;
  // Recent activity keeps an old session alive; without it the opening moment counts.
  EXPECT_FALSE(isSessionInactive(sessionWith(now - 1000, t, t), now));
  // Without activity, openedAt counts even when startTime is recent. With neither of them,
  // startTime counts. With no timestamp at all, the session is never judged inactive.
  EXPECT_TRUE(isSessionInactive(sessionWith(std::nullopt, t, now), now));
  EXPECT_TRUE(isSessionInactive(sessionWith(std::nullopt, std::nullopt, t), now));
  EXPECT_FALSE(isSessionInactive(sessionWith(std::nullopt, std::nullopt, std::nullopt), now));
}

TEST(CloseReasons, NotesAndSeverity) {
  struct Case {
    const char* reason;
    const char* notes;
    const char* severity;
  };
  // Only logout is info; every other reason is warn, and reasons without notes of their own,
  // manual included, share AUTO_CLOSE:other.
  const Case cases[] = {
      {"logout", "AUTO_CLOSE:logout", "info"},
      {"inactivity_timeout", "AUTO_CLOSE:inactivity_timeout", "warn"},
      {"day_change", "AUTO_CLOSE:day_change", "warn"},
      {"manual", "AUTO_CLOSE:other", "warn"},
      {"whatever", "AUTO_CLOSE:other", "warn"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(closeNotes(c.reason), c.notes);
    EXPECT_EQ(closeSeverity(c.reason), c.severity);
  }
}

TEST(CloseReasons, ClosingAmountIsTheExpectedCash) {
  data::CashSession s;
  s.openingAmount = 0;
  s.cashSales = 120;
  s.totalExpenses = 20;
  // Without expectedCash the amount is opening plus cash sales minus expenses: 0 + 120 - 20 = 100.
  EXPECT_EQ(closingAmountOf(s), 100);
  s.expectedCash = 42;
  // A set expectedCash takes precedence over the computed value.
  EXPECT_EQ(closingAmountOf(s), 42);
  s.expectedCash = std::numeric_limits<double>::infinity();
  // A non-finite expectedCash yields 0 rather than being passed on.
  EXPECT_EQ(closingAmountOf(s), 0);
}

}  // namespace
}  // namespace velmora::access
