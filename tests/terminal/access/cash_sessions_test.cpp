/*
 * Exercises the cash-session lifecycle through the AccessWorld harness. It covers opening a
 * session and auto-closing it on the business-day change or after six hours without stored
 * activity. It also covers throttled activity refreshes and the keeper that follows the store's
 * login state. Each test starts the simulated clock at 23:00 local, registers one cashier and
 * builds the world, so a session opened at the start lies seven hours before the next 06:00 day
 * boundary. Time moves only through world.time.advance, and checks made right after an advance see
 * the effects of polls that fell inside it.
 */
#include "terminal/access/cash_sessions.hpp"

#include <gtest/gtest.h>

#include "terminal/runtime/moments.hpp"
#include "tests/terminal/access/access_world.hpp"

namespace velmora::access {
namespace {

using runtime::fromLocal;
using testing::AccessWorld;

// Durations in milliseconds, the Millis unit used by the clock and by every session timestamp.
constexpr Millis kMinute = 60'000;
constexpr Millis kHour = 60 * kMinute;

class CashSessionsTest : public ::testing::Test {
 protected:
  // addUser runs before build(), so the built services see the cashier record; tests that replace
  // ports call build() again afterwards.
  explicit CashSessionsTest(Millis start = fromLocal(2025, 1, 1, 23)) : world(start) {
    cashier = world.addUser("user-c", "1111", "cashier");
    world.build();
  }

  Millis now() const { return world.time.clock.nowMs(); }
  // Reads the persisted record rather than the store's copy, so tests see what polls and closes
  // wrote; the id must name a session already in the repository because the optional is
  // dereferenced.
  data::CashSession stored(const std::string& id) { return *world.repos->sessionDB.getById(id); }

  // Activity every `every` ms until `until` (the moment, not a duration).
  void workUntil(Millis until, Millis every) {
    // Steps in whole `every` intervals while one more fits, reporting activity after each, then
    // advances by the remainder, which may be zero. From 23:00 to 05:59 in 30-minute steps this
    // gives 13 steps to 05:30, then 29 more minutes with no activity.
    while (now() + every <= until) {
      world.time.advance(every);
      world.keeper->activity();
    }
    world.time.advance(until - now());
  }

  // Owns the simulated clock and loop, the repositories, the store, the keeper and the captured
  // audit entries that every test inspects.
  AccessWorld world;
  data::User cashier;
};

TEST_F(CashSessionsTest, OpenSessionStoresAndRecordsIt) {
  const auto s = world.sessions->openSession(cashier, now());
  EXPECT_TRUE(s.id.starts_with("session-"));
  EXPECT_EQ(s.userName, "Name user-c");
  EXPECT_EQ(s.openingAmount, 0);
  EXPECT_EQ(s.orderCount, 0);
  // A fresh session's start, opened and last-activity moments are all the opening instant.
  EXPECT_EQ(s.startTime, s.openedAt);
  EXPECT_EQ(s.lastActivityAt, s.openedAt);
  EXPECT_EQ(stored(s.id).status, "active");
  const auto entry = world.auditEntries("session.started").at(0);
  EXPECT_EQ(entry.entityId, s.id);
  EXPECT_EQ(entry.actorUserId, "user-c");
  // deviceId is optional on the record, and this test requires it to be filled.
  ASSERT_TRUE(s.deviceId);
  EXPECT_TRUE(s.deviceId->starts_with("dev-"));
  // The audit metadata carries the display name, the opening moment in ISO UTC and the same device
  // id that is stored on the session.
  EXPECT_EQ(entry.metadata, (Json{{"userName", "Name user-c"},
                                  {"openedAt", runtime::toIsoUtc(now())},
                                  {"deviceId", *s.deviceId}}));
}

TEST_F(CashSessionsTest, SessionOpenedWhereStorageFailsCarriesUnknownDevice) {
  // With storage failing, the device id cannot be read, yet the session still opens; the record
  // and the audit entry both carry dev-unknown.
  world.storage.failing = true;
  const auto s = world.sessions->openSession(cashier, now());
  EXPECT_EQ(world.auditEntries("session.started").at(0).metadata["deviceId"], "dev-unknown");
  EXPECT_EQ(s.deviceId, "dev-unknown");
}

TEST_F(CashSessionsTest, KeeperClosesForDayChangeAtTheFirstCheckFromSixOClock) {
  world.store->login(cashier);
  world.keeper->followStore();
  ASSERT_TRUE(world.store->currentSession());
  const std::string first = world.store->currentSession()->id;

  // Working through the night: still the same service at 05:59.
  workUntil(fromLocal(2025, 1, 2, 5, 59), 30 * kMinute);
  // 05:59 is before the 06:00 start hour, so the 23:00 session is still on the same business day.
  // The half-hourly activity also keeps it far from the inactivity limit.
  EXPECT_EQ(world.store->currentSession()->id, first);
  EXPECT_EQ(stored(first).status, "active");

  // The poll that falls at 06:00 closes it and opens nothing.
  world.time.advance(fromLocal(2025, 1, 2, 6) - now());
  const auto closed = stored(first);
  EXPECT_EQ(closed.status, "closed");
  EXPECT_EQ(closed.closedReason, "day_change");
  EXPECT_EQ(closed.notes, "AUTO_CLOSE:day_change");
  EXPECT_EQ(closed.closedAt->ms, fromLocal(2025, 1, 2, 6));
  EXPECT_FALSE(world.store->currentSession());
  // Only the session ends; the login survives the automatic close.
  EXPECT_TRUE(world.store->isAuthenticated());

  const auto entry = world.auditEntries("session.auto_closed").at(0);
  EXPECT_EQ(entry.severity, "warn");
  EXPECT_EQ(entry.metadata["reason"], "day_change");
  EXPECT_EQ(entry.metadata["closedAt"], runtime::toIsoUtc(fromLocal(2025, 1, 2, 6)));
  EXPECT_EQ(entry.metadata["openedAt"], runtime::toIsoUtc(fromLocal(2025, 1, 1, 23)));
  // No orders were taken, so every total in the auto-close record is zero.
  EXPECT_EQ(entry.metadata["totals"],
            (Json{{"orders", 0}, {"cash", 0}, {"card", 0}, {"other", 0}, {"total", 0}}));

  // The next touch of the screen opens the new business day's service.
  world.time.advance(kMinute);
  // Activity, unlike a poll, may create a session, so a new id is expected here.
  world.keeper->activity();
  ASSERT_TRUE(world.store->currentSession());
  EXPECT_NE(world.store->currentSession()->id, first);
  EXPECT_EQ(world.auditActions.back(), "session.started");
}

TEST_F(CashSessionsTest, SixHoursWithoutInputCloseTheSessionButNotTheLogin) {
  world.store->login(cashier);
  world.keeper->followStore();
  const std::string first = world.store->currentSession()->id;

  // One millisecond short of the limit the session stays active. The next millisecond reaches
  // SESSION_INACTIVITY_MS exactly, and the close happens at that inclusive bound.
  world.time.advance(SESSION_INACTIVITY_MS - 1);
  EXPECT_EQ(stored(first).status, "active");
  world.time.advance(1);
  EXPECT_EQ(stored(first).status, "closed");
  EXPECT_EQ(stored(first).closedReason, "inactivity_timeout");
  EXPECT_EQ(world.auditEntries("session.auto_closed").at(0).severity, "warn");
  EXPECT_FALSE(world.store->currentSession());
  EXPECT_TRUE(world.store->isAuthenticated());

  // Later polls open nothing; the next activity does.
  world.time.advance(10 * kMinute);
  EXPECT_FALSE(world.store->currentSession());
  world.keeper->activity();
  ASSERT_TRUE(world.store->currentSession());
  EXPECT_NE(world.store->currentSession()->id, first);
}

TEST_F(CashSessionsTest, ActivityRefreshesAtMostEveryFortyFiveSeconds) {
  world.store->login(cashier);
  world.keeper->followStore();
  const std::string id = world.store->currentSession()->id;
  const Millis opened = now();

  world.time.advance(30'000);
  world.keeper->activity();  // 30 s after the start: no refresh
  EXPECT_EQ(stored(id).lastActivityAt->ms, opened);
  world.time.advance(15'000);
  world.keeper->activity();  // 45 s: refresh
  EXPECT_EQ(stored(id).lastActivityAt->ms, opened + 45'000);
  // 44,999 ms after the refresh at 45 s is one millisecond short of the next refresh window, so
  // the stored value stays at opened + 45,000.
  world.time.advance(44'999);
  world.keeper->activity();
  EXPECT_EQ(stored(id).lastActivityAt->ms, opened + 45'000);
  // The stored activity is what the polls judge by: six hours after the last refresh the session
  // closes, even though the screen was touched once more without a refresh.
  world.time.advance(opened + 45'000 + SESSION_INACTIVITY_MS - 1 - now());
  EXPECT_EQ(stored(id).status, "active");
  // A further minute passes the limit measured from opened + 45,000, so a poll in that minute
  // closes the session.
  world.time.advance(kMinute);
  EXPECT_EQ(stored(id).closedReason, "inactivity_timeout");
}

TEST_F(CashSessionsTest, PollNeverOpensASession) {
  world.store->login(cashier);
  world.keeper->followStore();
  const std::string id = world.store->currentSession()->id;
  // Closed elsewhere (end of service on another screen).
  world.sessions->autoCloseSession(stored(id), cashier, close_reason::kManual, now());
  world.time.advance(kMinute);
  EXPECT_FALSE(world.store->currentSession());
  // The cashier still has exactly one stored session, the closed one, because polls never create.
  EXPECT_EQ(world.repos->sessionDB.getByUser("user-c").size(), 1u);
}

TEST_F(CashSessionsTest, KeeperStopsWhenNobodyIsLoggedIn) {
  world.store->login(cashier);
  world.keeper->followStore();
  EXPECT_TRUE(world.keeper->running());
  // Logout stops the keeper and cancels its timers, which leaves the loop empty.
  world.store->logout();
  EXPECT_FALSE(world.keeper->running());
  EXPECT_EQ(world.time.loop.pendingTimers(), 0u);
  // Even two inactivity periods later nothing auto-closes, because no poll runs.
  world.time.advance(SESSION_INACTIVITY_MS * 2);
  EXPECT_TRUE(world.auditEntries("session.auto_closed").empty());
}

TEST_F(CashSessionsTest, KeeperFailuresAreIgnoredAndRetried) {
  bool down = true;
  // Keeps the real lookup and wraps it so that each call throws while `down` is set. build()
  // follows so the services use the wrapped port.
  auto real = world.ports.sessions.getActiveByUser;
  world.ports.sessions.getActiveByUser = [&](const std::string& id) {
    if (down) throw std::runtime_error("database is locked");
    return real(id);
  };
  world.build();
  world.store->login(cashier);
  world.keeper->followStore();
  // The lookup failure during login leaves no session and surfaces no error.
  EXPECT_FALSE(world.store->currentSession());
  down = false;
  world.time.advance(kMinute);  // a poll does not create
  EXPECT_FALSE(world.store->currentSession());
  // With the port working again, activity creates the session that the failed attempt could not.
  world.keeper->activity();
  EXPECT_TRUE(world.store->currentSession());
}

TEST_F(CashSessionsTest, EnsureResumesOnlyTheSameBusinessDayAndActiveSession) {
  const auto s = world.sessions->openSession(cashier, now());
  world.time.advance(2 * kHour);  // 01:00 on the 2nd: same business day
  auto again = world.sessions->ensureActiveSession(cashier, {.createIfMissing = false});
  ASSERT_TRUE(again);
  EXPECT_EQ(again->id, s.id);
  // The default options touch the session and move lastActivityAt to the current moment.
  EXPECT_EQ(again->lastActivityAt->ms, now());
  // Untouched check: lastActivityAt stays.
  world.time.advance(kMinute);
  world.sessions->ensureActiveSession(cashier, {.createIfMissing = false, .touch = false});
  EXPECT_EQ(stored(s.id).lastActivityAt->ms, now() - kMinute);
}

TEST_F(CashSessionsTest, ClosingAnUnknownSessionWritesNothing) {
  data::CashSession ghost;
  ghost.id = "session-ghost";
  // A session id the repository does not know yields false and writes no audit entry. With nothing
  // open, closeActiveSession yields nothing, and an empty id is refused by touchSessionActivity.
  EXPECT_FALSE(world.sessions->autoCloseSession(ghost, cashier, "manual", now()));
  EXPECT_TRUE(world.auditEntries("session.auto_closed").empty());
  EXPECT_FALSE(world.sessions->closeActiveSession(cashier));
  EXPECT_FALSE(world.sessions->touchSessionActivity("", now()));
}

TEST_F(CashSessionsTest, LogoutReasonIsAnInfoEntry) {
  world.sessions->openSession(cashier, now());
  // The close is recorded with the logout reason's notes and info severity, unlike the warn used
  // for timeouts and day changes.
  const auto closed = world.sessions->closeActiveSession(cashier);
  ASSERT_TRUE(closed);
  EXPECT_EQ(closed->notes, "AUTO_CLOSE:logout");
  EXPECT_EQ(world.auditEntries("session.auto_closed").at(0).severity, "info");
}

}  // namespace
}  // namespace velmora::access
