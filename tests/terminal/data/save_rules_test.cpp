/*
 * Exercises the two save rules, `normalizeOrderForSave` and `normalizeSessionForSave`, each of
 * which takes the stored record (or `std::nullopt` when there is none), the incoming record and
 * the current time, and returns what will be written. Orders are built in code from `paidOrder()`,
 * while sessions come in as parsed `Json`. The tests show how the stored record limits the
 * incoming one: a stored paid order or a closed session decides the fields that matter for
 * accounting. Moments that are missing are filled either from other fields or from `kNow`.
 */
#include "terminal/data/save_rules.hpp"

#include <gtest/gtest.h>

#include <functional>

namespace velmora::data {
namespace {

// Fixed epoch milliseconds so that filled-in moments can be compared exactly; `kPaidAt` lies
// 100,000,000 ms before `kNow`, so a kept payment time never equals a freshly stamped one.
constexpr runtime::Millis kNow = 1'736'900'000'000;
constexpr runtime::Millis kPaidAt = 1'736'800'000'000;

// A complete paid order in which every accounting field is set and `sessionId` equals `shiftId`,
// so a test can clear or change single fields and see which value wins.
Order paidOrder() {
  Order o;
  o.id = "order-1";
  o.status = "paid";
  o.total = 30;
  o.sessionId = "session-a";
  o.shiftId = "session-a";
  o.createdById = "user-1";
  o.createdByName = "Sara";
  o.cashierUserId = "user-1";
  o.cashierName = "Sara";
  o.paymentMethod = "cash";
  o.paidAt = Moment{kPaidAt};
  o.orderTotalSnapshot = 30;
  o.customerName = "Karim";
  return o;
}

// Whichever of `sessionId` or `shiftId` is present gets copied into the other one, in both
// directions.
TEST(OrderSaveRule, SessionAndShiftMirrorEachOther) {
  Order onlySession;
  onlySession.status = "pending";
  onlySession.sessionId = "s1";
  EXPECT_EQ(normalizeOrderForSave(std::nullopt, onlySession, kNow).shiftId, "s1");
  Order onlyShift;
  onlyShift.status = "pending";
  onlyShift.shiftId = "s2";
  EXPECT_EQ(normalizeOrderForSave(std::nullopt, onlyShift, kNow).sessionId, "s2");
}

// With no stored record, a paid order gets `paidAt` = `kNow`, its cashier from
// `createdById`/`createdByName`, and its snapshot from `total` (17.5).
TEST(OrderSaveRule, NewPaidOrderGetsItsMissingPaymentFields) {
  Order o;
  o.status = "paid";
  o.total = 17.5;
  o.createdById = "user-2";
  o.createdByName = "Omar";
  const auto saved = normalizeOrderForSave(std::nullopt, o, kNow);
  EXPECT_EQ(saved.paidAt, Moment{kNow});
  EXPECT_EQ(saved.cashierUserId, "user-2");
  EXPECT_EQ(saved.cashierName, "Omar");
  EXPECT_EQ(saved.orderTotalSnapshot, 17.5);

  // The same record saved as pending gets none of these payment fields filled in.
  o.status = "pending";
  const auto held = normalizeOrderForSave(std::nullopt, o, kNow);
  EXPECT_FALSE(held.paidAt);
  EXPECT_FALSE(held.cashierUserId);
  EXPECT_FALSE(held.orderTotalSnapshot);
}

// A stored paid order keeps its accounting fields whatever a later save says; every other field
// follows the incoming record.
TEST(OrderSaveRule, StoredPaidOrderKeepsItsAccounting) {
  // Each case applies one edit to a fresh copy of `paidOrder()`, so a failure names the single
  // change that leaked through.
  struct Case {
    const char* name;
    std::function<void(Order&)> change;
  };
  const Case cases[] = {
      {"back to pending", [](Order& o) { o.status = "pending"; }},
      {"another session", [](Order& o) { o.sessionId = o.shiftId = "session-b"; }},
      {"another total",
       [](Order& o) {
         o.total = 999;
         o.orderTotalSnapshot = 999;
       }},
      {"another cashier",
       [](Order& o) {
         o.cashierUserId = "user-x";
         o.cashierName = "X";
       }},
      {"another payment", [](Order& o) { o.paymentMethod = "card"; }},
      {"payment moment", [](Order& o) { o.paidAt = Moment{kNow}; }},
      {"fields dropped",
       [](Order& o) {
         o.paidAt.reset();
         o.sessionId.reset();
         o.shiftId.reset();
         o.paymentMethod.reset();
       }},
  };
  const Order stored = paidOrder();
  // `customerName` is changed in every case to show that non-accounting fields still come from the
  // incoming order, even though the accounting fields were all reverted.
  for (const auto& c : cases) {
    Order incoming = paidOrder();
    c.change(incoming);
    incoming.customerName = "Nadia";
    const auto saved = normalizeOrderForSave(stored, incoming, kNow);
    EXPECT_EQ(saved.status, "paid") << c.name;
    EXPECT_EQ(saved.paidAt, Moment{kPaidAt}) << c.name;
    EXPECT_EQ(saved.sessionId, "session-a") << c.name;
    EXPECT_EQ(saved.shiftId, "session-a") << c.name;
    EXPECT_EQ(saved.cashierUserId, "user-1") << c.name;
    EXPECT_EQ(saved.cashierName, "Sara") << c.name;
    EXPECT_EQ(saved.paymentMethod, "cash") << c.name;
    EXPECT_EQ(saved.total, 30) << c.name;
    EXPECT_EQ(saved.orderTotalSnapshot, 30) << c.name;
    EXPECT_EQ(saved.customerName, "Nadia") << c.name;
  }
}

// When the stored paid order lacks a field, the rule falls back in turn. The stored `sessionId`
// fills `shiftId`, and the stored `createdBy*` fill the cashier. The payment method and `paidAt`
// come from the incoming order, while the total and snapshot stay with the stored 30 instead of
// the incoming 50.
TEST(OrderSaveRule, StoredPaidOrderWithGapsFallsBackInOrder) {
  Order stored = paidOrder();
  stored.shiftId.reset();  // only sessionId stored
  stored.cashierUserId.reset();
  stored.cashierName.reset();  // createdBy* stand in
  stored.paymentMethod.reset();
  stored.paidAt.reset();
  stored.orderTotalSnapshot.reset();
  Order incoming = paidOrder();
  incoming.sessionId = incoming.shiftId = "session-b";
  incoming.paymentMethod = "card";
  incoming.paidAt = Moment{kPaidAt + 5};
  incoming.total = 50;
  const auto saved = normalizeOrderForSave(stored, incoming, kNow);
  EXPECT_EQ(saved.shiftId, "session-a");
  EXPECT_EQ(saved.sessionId, "session-a");
  EXPECT_EQ(saved.cashierUserId, "user-1");
  EXPECT_EQ(saved.cashierName, "Sara");
  EXPECT_EQ(saved.paymentMethod, "card");
  EXPECT_EQ(saved.paidAt, Moment{kPaidAt + 5});
  EXPECT_EQ(saved.total, 30);
  EXPECT_EQ(saved.orderTotalSnapshot, 30);
}

// A stored order that is not paid gives no protection, so the incoming session and total win, and
// the missing snapshot is filled from the incoming total, 44.
TEST(OrderSaveRule, StoredPendingOrderIsSimplyReplaced) {
  Order stored = paidOrder();
  stored.status = "pending";
  Order incoming = paidOrder();
  incoming.sessionId = incoming.shiftId = "session-b";
  incoming.total = 44;
  incoming.orderTotalSnapshot.reset();
  const auto saved = normalizeOrderForSave(stored, incoming, kNow);
  EXPECT_EQ(saved.sessionId, "session-b");
  EXPECT_EQ(saved.total, 44);
  EXPECT_EQ(saved.orderTotalSnapshot, 44);
}

// A stored closed session is returned as it was, even though the incoming record reopens it and
// changes `cashSales`.
TEST(SessionSaveRule, ClosedSessionNeverChanges) {
  const Json stored = Json::parse(R"({"id":"s","status":"closed","cashSales":10,
      "startTime":"2025-01-14T08:00:00.000Z","endTime":"2025-01-14T18:00:00.000Z"})");
  const Json incoming = Json::parse(R"({"id":"s","status":"active","cashSales":99})");
  const auto saved = normalizeSessionForSave(stored, incoming, kNow);
  EXPECT_EQ(saved.status, "closed");
  EXPECT_EQ(saved.cashSales, 10);
}

// Keys missing from the incoming JSON (`userId`, `deviceId`, `notes`) are kept from the stored
// record. An unknown status and an unparseable `startTime` do not overwrite the stored values.
TEST(SessionSaveRule, MergesOverStoredAndFillsMoments) {
  const Json stored = Json::parse(R"({"id":"s","status":"active","userId":"u","deviceId":"dev-1",
      "startTime":"2025-01-14T08:00:00.000Z","notes":"kept"})");
  const Json incoming = Json::parse(R"({"id":"s","status":"weird","startTime":"not a date"})");
  const auto saved = normalizeSessionForSave(stored, incoming, kNow);
  EXPECT_EQ(saved.status, "active");
  EXPECT_EQ(saved.startTime->iso(), "2025-01-14T08:00:00.000Z");
  // `openedAt` and `lastActivityAt` are derived from `startTime` when no value is given for them.
  EXPECT_EQ(saved.openedAt, saved.startTime);
  EXPECT_EQ(saved.lastActivityAt, saved.startTime);
  EXPECT_EQ(saved.deviceId, "dev-1");
  EXPECT_EQ(saved.notes, "kept");
  EXPECT_EQ(saved.userId, "u");

  // With nothing stored and no `startTime` given, the session starts at `kNow` and its status
  // defaults to active.
  const auto fresh = normalizeSessionForSave(std::nullopt, Json{{"id", "n"}}, kNow);
  EXPECT_EQ(fresh.startTime, Moment{kNow});
  EXPECT_EQ(fresh.status, "active");
}

// `startTime` is also accepted as a number of epoch milliseconds. A session that arrives closed
// without an `endTime` gets both `endTime` and `closedAt` set to `kNow`.
TEST(SessionSaveRule, ClosingThroughSaveStampsTheEnd) {
  const Json incoming = Json::parse(R"({"id":"s","status":"closed","startTime":1736800000000})");
  const auto saved = normalizeSessionForSave(std::nullopt, incoming, kNow);
  EXPECT_EQ(saved.endTime, Moment{kNow});
  EXPECT_EQ(saved.closedAt, Moment{kNow});
  // When `endTime` is given, it is kept as parsed, and `closedAt` copies it instead of using
  // `kNow`.
  const Json withEnd =
      Json::parse(R"({"id":"s","status":"closed","endTime":"2025-01-14T18:00:00.000Z"})");
  const auto ended = normalizeSessionForSave(std::nullopt, withEnd, kNow);
  EXPECT_EQ(ended.closedAt, ended.endTime);
  EXPECT_EQ(ended.endTime->iso(), "2025-01-14T18:00:00.000Z");
}

}  // namespace
}  // namespace velmora::data
