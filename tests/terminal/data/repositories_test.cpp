/*
 * Tests the repositories reached through Repositories against a freshly seeded database on a
 * manual clock. RepositoriesTest calls reopen() before each test, so admin-1 and the seeded tables
 * already exist. Some tests write raw JSON through the underlying ObjectDatabase, which sets up
 * records as stored and skips the repositories' save rules. The small helpers build minimal users
 * and orders and turn ISO text into milliseconds.
 */
#include <gtest/gtest.h>

#include "terminal/runtime/moments.hpp"
#include "tests/terminal/data/pos_database_fixture.hpp"

namespace velmora::data {
namespace {

using runtime::Millis;

// Dereferences the parse result, so the text must be valid ISO.
Millis at(const char* iso) {
  return *runtime::parseIsoUtc(iso);
}

template <class T>
std::vector<std::string> idsOf(const std::vector<T>& records) {
  std::vector<std::string> out;
  for (const auto& r : records) out.push_back(r.id);
  return out;
}

// A cashier whose name is the same as its id.
User user(const char* id, const char* pin, bool active = true) {
  User u;
  u.id = id;
  u.name = id;
  u.pin = pin;
  u.role = "cashier";
  u.active = active;
  return u;
}

// sessionId is set only when a session is given.
Order order(const char* id, const char* status, double total, const char* session = nullptr) {
  Order o;
  o.id = id;
  o.status = status;
  o.total = total;
  if (session) o.sessionId = session;
  return o;
}

class RepositoriesTest : public PosDatabaseTest {
 protected:
  void SetUp() override { reopen(); }
  Repositories& db() { return *repos; }
};

TEST_F(RepositoriesTest, UsersAreActiveUnlessExplicitlyNotAndPinsAreUnique) {
  // Written raw without an active member, so the repository must read it as active.
  local->openDatabase().put("users", {{"id", "u-raw"}, {"pin", "1111"}, {"role", "waiter"}});
  db().userDB.save(user("u-off", "2222", false));
  EXPECT_TRUE(db().userDB.getById("u-raw")->active);
  EXPECT_EQ(db().userDB.getByPin("1111")->id, "u-raw");
  EXPECT_FALSE(db().userDB.getByPin("2222"));  // inactive
  EXPECT_FALSE(db().userDB.getByPin("9999"));
  // getActive lists the seeded admin-1 and u-raw but not the inactive u-off.
  EXPECT_EQ(idsOf(db().userDB.getActive()), (std::vector<std::string>{"admin-1", "u-raw"}));

  // A second user with PIN 1111 is refused, and nothing is stored.
  EXPECT_THROW(db().userDB.save(user("u-dup", "1111")), ConstraintError);
  EXPECT_FALSE(db().userDB.getById("u-dup"));
  db().userDB.save(user("u-raw", "1111"));  // the same user keeps its own PIN
  // Removing an unknown id is expected not to throw.
  db().userDB.remove("u-none");
}

TEST_F(RepositoriesTest, LowStockOnlyForTrackedProducts) {
  struct Case {
    const char* id;
    std::optional<double> stock, threshold;
    bool low;
  };
  // A tracked product is low when its stock is at or below its threshold, which is 5 by default.
  // So 5 and 0 are low and 6 is not. With its own threshold, 8 against 10 is low and 3 against 2
  // is not. No stock value, or -1, means untracked.
  const Case cases[] = {
      {"untracked", std::nullopt, std::nullopt, false},
      {"tracking-off", -1, std::nullopt, false},
      {"at-default", 5, std::nullopt, true},
      {"above-default", 6, std::nullopt, false},
      {"empty", 0, std::nullopt, true},
      {"own-threshold-low", 8, 10, true},
      {"own-threshold-ok", 3, 2, false},
  };
  for (const auto& c : cases) {
    Product p;
    p.id = c.id;
    p.stockQuantity = c.stock;
    p.lowStockThreshold = c.threshold;
    // available is set to the expected low flag, so getAvailable can be checked against the same
    // list.
    p.available = c.low;
    db().productDB.save(p);
  }
  std::vector<std::string> expected;
  for (const auto& c : cases) {
    if (c.low) expected.push_back(c.id);
  }
  std::sort(expected.begin(), expected.end());
  // Results come in id order, hence the sort.
  EXPECT_EQ(idsOf(db().productDB.getLowStock()), expected);
  EXPECT_EQ(idsOf(db().productDB.getAvailable()), expected);
  // The argument 100 replaces only the default threshold. Four products are low, and
  // own-threshold-ok (3 against its own 2) still is not.
  EXPECT_EQ(db().productDB.getLowStock(100).size(), 4u);

  db().productDB.updateStock("empty", 12);
  EXPECT_EQ(db().productDB.getById("empty")->stockQuantity, 12);
  // updateStock on an unknown product does nothing and creates no record.
  db().productDB.updateStock("ghost", 3);
  EXPECT_FALSE(db().productDB.getById("ghost"));
}

TEST_F(RepositoriesTest, StockAdjustmentSetsTheProductStock) {
  Product p;
  p.id = "prod-1";
  p.stockQuantity = 10;
  db().productDB.save(p);
  for (int i = 0; i < 3; ++i) {
    StockAdjustment a;
    a.id = "adj-" + std::to_string(i);
    a.productId = "prod-1";
    a.previousQuantity = 10 - i;
    a.newQuantity = 9 - i;
    a.adjustmentAmount = -1;
    a.reason = "sale";
    // Each adjustment is 1 ms later than the one before, so getRecent has a strict order.
    a.createdAt = Moment{clock.nowMs() + i};
    // create also sets the product's stock to newQuantity: after 9, 8 and 7 the stock is 7.
    db().stockAdjustmentDB.create(a);
  }
  EXPECT_EQ(db().productDB.getById("prod-1")->stockQuantity, 7);
  // Newest first, limited to two.
  EXPECT_EQ(idsOf(db().stockAdjustmentDB.getRecent(2)),
            (std::vector<std::string>{"adj-2", "adj-1"}));
  EXPECT_EQ(db().stockAdjustmentDB.getByProduct("prod-1").size(), 3u);
}

TEST_F(RepositoriesTest, SavedOrdersFollowTheSaveRule) {
  Order first = order("order-1", "paid", 20, "s1");
  first.createdById = "user-1";
  first.paymentMethod = "cash";
  const auto saved = db().orderDB.save(first);
  // save fills paidAt with the current time for a paid order that has none.
  EXPECT_EQ(saved.paidAt, Moment{clock.nowMs()});
  Order again = order("order-1", "pending", 1, "s2");
  // The update changes status, total and session, yet the stored order keeps its paid values.
  db().orderDB.update(again);
  const auto stored = db().orderDB.getById("order-1");
  EXPECT_EQ(stored->status, "paid");
  // shiftId was filled from sessionId on the first save.
  EXPECT_EQ(stored->shiftId, "s1");
  EXPECT_EQ(stored->total, 20);
  // cashierUserId was filled from createdById.
  EXPECT_EQ(stored->cashierUserId, "user-1");
  EXPECT_EQ(idsOf(db().orderDB.getBySession("s1")), (std::vector<std::string>{"order-1"}));
  EXPECT_TRUE(db().orderDB.getBySession("s2").empty());
  EXPECT_EQ(idsOf(db().orderDB.getByCashier("user-1")), (std::vector<std::string>{"order-1"}));
}

TEST_F(RepositoriesTest, PaidBetweenIncludesBothBoundsAndOnlyPaidOrders) {
  const Millis from = at("2025-01-14T00:00:00Z");
  const Millis to = at("2025-01-14T23:59:59.999Z");
  struct Case {
    const char* id;
    const char* status;
    Millis paidAt;
  };
  const Case cases[] = {
      {"at-from", "paid", from},
      {"at-to", "paid", to},
      {"before", "paid", from - 1},
      {"after", "paid", to + 1},
      {"midday", "paid", from + 43'200'000},
      {"cancelled", "cancelled", from + 5},
  };
  for (const auto& c : cases) {
    Order o = order(c.id, c.status, 1);
    o.paidAt = Moment{c.paidAt};
    local->openDatabase().put("orders", Json(o));  // as stored, without the save rule
  }
  const auto got = db().orderDB.getPaidBetween(from, to);
  // Both bounds are inclusive and one millisecond outside is not; the cancelled order is left out
  // despite its paidAt. Results follow paidAt order.
  EXPECT_EQ(idsOf(got), (std::vector<std::string>{"at-from", "midday", "at-to"}));
}

TEST_F(RepositoriesTest, TodayMeansSinceLocalMidnight) {
  // Midnight here is taken in the local time zone, not in UTC.
  const Millis midnight = runtime::startOfLocalDay(clock.nowMs());
  struct Case {
    const char* id;
    Millis createdAt;
  };
  for (const Case c :
       {Case{"yesterday", midnight - 1}, Case{"midnight", midnight}, Case{"now", clock.nowMs()}}) {
    Order o = order(c.id, "pending", 1);
    o.createdAt = Moment{c.createdAt};
    db().orderDB.save(o);
    CashSession s;
    s.id = c.id;
    s.userId = "u";
    s.startTime = Moment{c.createdAt};
    db().sessionDB.create(s);
  }
  // One millisecond before local midnight belongs to yesterday, and midnight itself belongs to
  // today.
  EXPECT_EQ(idsOf(db().orderDB.getTodayOrders()), (std::vector<std::string>{"midnight", "now"}));
  EXPECT_EQ(idsOf(db().sessionDB.getTodaySessions()),
            (std::vector<std::string>{"midnight", "now"}));
}

TEST_F(RepositoriesTest, CloseRecomputesTotalsFromPaidOrders) {
  CashSession s;
  s.id = "session-1";
  s.userId = "u";
  s.openingAmount = 100;
  s.totalExpenses = 15;
  // Stale values stored on the session, which close must recompute instead of keeping.
  s.cashSales = 9999;  // stale running totals
  s.orderCount = 42;
  s.closedReason = "logout";
  db().sessionDB.create(s);
  struct Sale {
    const char* id;
    const char* status;
    const char* method;
    double total;
  };
  // Cash is 20 + 5.5 = 25.5, card is 30 and other is 7 (voucher), so the total is 62.5 over four
  // paid orders; the pending cash 50 is left out.
  const Sale sales[] = {{"o1", "paid", "cash", 20},
                        {"o2", "paid", "cash", 5.5},
                        {"o3", "paid", "card", 30},
                        {"o4", "paid", "voucher", 7},
                        {"o5", "pending", "cash", 50}};
  for (const auto& sale : sales) {
    Order o = order(sale.id, sale.status, sale.total);
    o.shiftId = "session-1";
    o.paymentMethod = sale.method;
    db().orderDB.save(o);
  }
  clock.advance(3'600'000);
  const auto closed =
      db().sessionDB.close("session-1", 120, std::string("fin"), std::string("admin-1"));
  ASSERT_TRUE(closed);
  EXPECT_EQ(closed->cashSales, 25.5);
  EXPECT_EQ(closed->cardSales, 30);
  EXPECT_EQ(closed->otherSales, 7);
  EXPECT_EQ(closed->totalSales, 62.5);
  EXPECT_EQ(closed->orderCount, 4);
  // Opening 100 plus cash sales 25.5 minus expenses 15 gives 110.5.
  EXPECT_EQ(closed->expectedCash, 100 + 25.5 - 15);
  EXPECT_EQ(closed->closingAmount, 120);
  EXPECT_EQ(closed->status, "closed");
  EXPECT_EQ(closed->closedReason, "logout");  // none given: the stored one
  EXPECT_EQ(closed->notes, "fin");
  EXPECT_EQ(closed->endTime, Moment{clock.nowMs()});
  EXPECT_EQ(closed->closedAt, closed->endTime);
  EXPECT_EQ(closed->lastActivityAt, closed->endTime);
  // close also stores the closed session.
  EXPECT_EQ(db().sessionDB.getById("session-1"), closed);

  // Closed: save, update and touch change nothing; close of an unknown id gives nothing.
  CashSession reopened = *closed;
  reopened.status = "active";
  reopened.cashSales = 1;
  db().sessionDB.save(reopened);
  db().sessionDB.update(reopened);
  clock.advance(1000);
  db().sessionDB.touchActivity("session-1");
  EXPECT_EQ(db().sessionDB.getById("session-1"), closed);
  EXPECT_FALSE(db().sessionDB.close("nope", 0));
  EXPECT_FALSE(db().sessionDB.touchActivity("nope"));
}

TEST_F(RepositoriesTest, CloseWithoutOrdersLeavesOpeningLessExpenses) {
  CashSession s;
  s.id = "session-2";
  s.openingAmount = 50;
  s.totalExpenses = 20;
  db().sessionDB.create(s);
  const auto closed = db().sessionDB.close("session-2", 0);
  EXPECT_EQ(closed->totalSales, 0);
  EXPECT_EQ(closed->orderCount, 0);
  // An opening of 50 minus expenses of 20, with no sales, gives 30.
  EXPECT_EQ(closed->expectedCash, 30);
  // With no reason given and none stored, the reason is "other".
  EXPECT_EQ(closed->closedReason, "other");
  EXPECT_FALSE(closed->notes);
}

TEST_F(RepositoriesTest, SessionQueries) {
  auto make = [this](const char* id, const char* userId, const char* start, const char* end) {
    CashSession s;
    s.id = id;
    s.userId = userId;
    s.startTime = Moment{at(start)};
    if (end) {
      s.status = "closed";
      s.endTime = Moment{at(end)};
    }
    db().sessionDB.create(s);
  };
  make("a-old", "u1", "2025-01-10T08:00:00Z", nullptr);
  make("b-new", "u1", "2025-01-12T08:00:00Z", nullptr);
  make("c-closed", "u1", "2025-01-13T08:00:00Z", "2025-01-13T18:00:00Z");
  make("d-other", "u2", "2025-01-11T08:00:00Z", "2025-01-11T09:00:00Z");

  // Of u1's two open sessions, the one that started later is returned.
  EXPECT_EQ(db().sessionDB.getActiveByUser("u1")->id, "b-new");
  EXPECT_FALSE(db().sessionDB.getActiveByUser("u2"));
  // Across all users, the earliest-started open session is returned.
  EXPECT_EQ(db().sessionDB.getActive()->id, "a-old");
  EXPECT_EQ(db().sessionDB.getByUser("u1").size(), 3u);
  // openedAt mirrors startTime.
  EXPECT_EQ(db().sessionDB.getById("a-old")->openedAt, Moment{at("2025-01-10T08:00:00Z")});

  struct Range {
    const char* from;
    const char* to;
    std::vector<std::string> expected;
  };
  // A session is in range when it started by to and had not ended before from; an open session has
  // no end. Ending exactly at from counts (d-other), and so does starting exactly at to (a-old).
  const Range ranges[] = {
      {"2025-01-11T09:00:00Z", "2025-01-11T10:00:00Z", {"a-old", "d-other"}},  // end at from
      {"2025-01-13T18:00:01Z", "2025-01-20T00:00:00Z", {"a-old", "b-new"}},
      {"2025-01-01T00:00:00Z", "2025-01-10T08:00:00Z", {"a-old"}},  // start at to
  };
  for (const auto& r : ranges) {
    EXPECT_EQ(idsOf(db().sessionDB.getByDateRange(at(r.from), at(r.to))), r.expected) << r.from;
  }

  clock.advance(5000);
  // An explicit time overrides the clock, which was advanced so that the two differ.
  const auto touched = db().sessionDB.touchActivity("b-new", at("2025-01-12T09:30:00Z"));
  EXPECT_EQ(touched->lastActivityAt, Moment{at("2025-01-12T09:30:00Z")});
  EXPECT_EQ(db().sessionDB.getById("b-new")->lastActivityAt, touched->lastActivityAt);
}

TEST_F(RepositoriesTest, NotificationsReadDismissAndRecent) {
  for (int i = 0; i < 4; ++i) {
    Notification n;
    n.id = "n" + std::to_string(i);
    n.type = "info";
    n.createdAt = Moment{clock.nowMs() + i};
    db().notificationDB.create(n);
  }
  // After n3 is dismissed and n0 is read, only n1 and n2 are unread.
  db().notificationDB.dismiss("n3");
  db().notificationDB.markAsRead("n0");
  // Marking an unknown id is expected not to throw.
  db().notificationDB.markAsRead("missing");
  EXPECT_EQ(idsOf(db().notificationDB.getUnread()), (std::vector<std::string>{"n1", "n2"}));
  // getRecent skips the dismissed n3 and lists the newest first.
  EXPECT_EQ(idsOf(db().notificationDB.getRecent(2)), (std::vector<std::string>{"n2", "n1"}));
  db().notificationDB.markAllAsRead();
  EXPECT_TRUE(db().notificationDB.getUnread().empty());
  // markAllAsRead does not undo the dismissal.
  EXPECT_TRUE(db().notificationDB.getById("n3")->dismissed);
  db().notificationDB.clearAll();
  EXPECT_TRUE(db().notificationDB.getAll().empty());
}

TEST_F(RepositoriesTest, AuditLogEntries) {
  AuditEvent login;
  login.actorUserId = "admin-1";
  login.actorRole = "admin";
  login.actionType = "user.login";
  login.entityType = "user";
  login.entityId = "admin-1";
  // log fills in an "audit-" id, the current time, empty metadata and "info" severity when the
  // event leaves them unset.
  const auto first = db().auditLogDB.log(login);
  EXPECT_TRUE(first.id.starts_with("audit-"));
  EXPECT_EQ(first.ts, Moment{clock.nowMs()});
  EXPECT_EQ(first.metadata, Json::object());
  EXPECT_EQ(first.severity, "info");
  clock.advance(1000);
  AuditEvent autoClosed;
  autoClosed.actionType = "session.auto_closed";
  autoClosed.entityId = "session-1";
  autoClosed.metadata = Json{{"reason", "day_change"}};
  autoClosed.severity = "warn";
  const auto second = db().auditLogDB.log(autoClosed);
  EXPECT_EQ(db().auditLogDB.getById(second.id), second);
  // Newest first.
  EXPECT_EQ(idsOf(db().auditLogDB.getRecent()), (std::vector<std::string>{second.id, first.id}));
  EXPECT_EQ(idsOf(db().auditLogDB.getRecent(1)), (std::vector<std::string>{second.id}));
  // A range that starts and ends at the same instant includes entries at that instant.
  EXPECT_EQ(idsOf(db().auditLogDB.getByDateRange(first.ts.ms, first.ts.ms)),
            (std::vector<std::string>{first.id}));
  EXPECT_EQ(idsOf(db().auditLogDB.getByEntity("session-1")), (std::vector<std::string>{second.id}));
}

TEST_F(RepositoriesTest, DefaultPrinterIsTheFirstMarkedOne) {
  EXPECT_FALSE(db().printerDB.getDefault());
  Printer a{"p-a", "Bar", {}, {}, {}, {}, false, Json::object()};
  Printer b{"p-b", "Cuisine", {}, {}, {}, {}, true, Json::object()};
  Printer c{"p-c", "Salle", {}, {}, {}, {}, true, Json::object()};
  // They are saved in the order c, a, b, yet p-b wins: the first marked printer in id order, not
  // in save order.
  for (const auto& p : {c, a, b}) db().printerDB.save(p);
  EXPECT_EQ(db().printerDB.getDefault()->id, "p-b");
}

TEST_F(RepositoriesTest, InvoiceNumbersRestartEachLocalMonth) {
  // The number is "F", then the two-digit local year and month, a dash and a counter of at least
  // four digits.
  clock.set(at("2025-01-20T12:00:00Z"));
  EXPECT_EQ(db().invoiceDB.getNextInvoiceNumber(), "F2501-0001");
  // Only numbers with this month's prefix and a numeric counter count. The highest is 0011, so the
  // next is 0012; F2412-0050 belongs to another month and F2501-abc has no number.
  for (const char* number : {"F2501-0009", "F2501-0011", "F2412-0050", "F2501-abc"}) {
    Invoice invoice;
    invoice.id = number;
    invoice.invoiceNumber = number;
    invoice.createdAt = Moment{clock.nowMs()};
    db().invoiceDB.create(invoice);
  }
  EXPECT_EQ(db().invoiceDB.getNextInvoiceNumber(), "F2501-0012");
  clock.set(at("2025-02-01T12:00:00Z"));
  // A new local month starts again at 0001.
  EXPECT_EQ(db().invoiceDB.getNextInvoiceNumber(), "F2502-0001");

  Invoice big;
  big.id = "big";
  big.invoiceNumber = "F2502-9999";
  db().invoiceDB.create(big);
  // Past 9999 the counter simply grows to five digits.
  EXPECT_EQ(db().invoiceDB.getNextInvoiceNumber(), "F2502-10000");

  const auto saved = db().invoiceDB.save(big);
  // save stamps updatedAt with the current time.
  EXPECT_EQ(saved.updatedAt, Moment{clock.nowMs()});
  // The range matches createdAt inclusively, and the four invoices created before the clock moved
  // share that instant.
  EXPECT_EQ(
      db().invoiceDB.getByDateRange(at("2025-01-20T12:00:00Z"), at("2025-01-20T12:00:00Z")).size(),
      4u);
  // None of the five invoices was given a status, and all of them read as "brouillon".
  EXPECT_EQ(db().invoiceDB.getByStatus("brouillon").size(), 5u);
}

}  // namespace
}  // namespace velmora::data
