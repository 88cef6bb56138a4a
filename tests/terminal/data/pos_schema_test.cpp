/*
 * Checks what LocalDatabase does when it opens a point-of-sale profile through the real schema
 * from posStores(). It creates every store and index at version 5, seeds an administrator and
 * twelve tables, upgrades a version-4 profile and refuses a damaged file. The tests use
 * PosDatabaseTest, whose reopen() drops the old handles and opens the file again, and whose
 * captured console lets them check the seed messages. makeVersion4 builds an older profile
 * directly with ObjectDatabase, so the upgrade to version 5 can be checked against stored records.
 */
#include <gtest/gtest.h>

#include <algorithm>

#include "tests/terminal/data/pos_database_fixture.hpp"

namespace velmora::data {
namespace {

using Clock = testing::ManualClock;

TEST_F(PosDatabaseTest, FreshProfileGetsEveryStoreTheAdministratorAndTwelveTables) {
  auto& db = reopen();
  // openDatabase is called again after reopen to reach the underlying ObjectDatabase handle.
  auto& handle = local->openDatabase();
  EXPECT_EQ(handle.version(), 5);
  for (const auto& schema : posStores()) {
    ASSERT_TRUE(handle.hasStore(schema.name)) << schema.name;
    std::vector<std::string> expected;
    for (const auto& index : schema.indexes) expected.push_back(index.name);
    // indexNames is compared as a sorted list, so the schema's names are sorted first.
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(handle.indexNames(schema.name), expected) << schema.name;
  }
  // The count guards against stores beyond those the loop checked.
  EXPECT_EQ(handle.storeNames().size(), 13u);

  auto admin = db.userDB.getById("admin-1");
  ASSERT_TRUE(admin);
  EXPECT_EQ(admin->name, "Admin");
  EXPECT_EQ(admin->pin, kPin);
  EXPECT_EQ(admin->role, "admin");
  EXPECT_TRUE(admin->active);
  // The seed stamps the administrator with the manual clock's current time.
  EXPECT_EQ(admin->createdAt, Moment{clock.nowMs()});

  struct Expected {
    int number, capacity;
    const char* section;
  };
  // Only a sample of the twelve seeded tables is checked; each id has the form "table-<number>".
  const Expected tables[] = {{1, 2, "Main"},    {4, 2, "Main"},    {5, 4, "Main"},
                             {6, 4, "Main"},    {7, 4, "Terrace"}, {8, 4, "Terrace"},
                             {9, 6, "Terrace"}, {12, 6, "Terrace"}};
  for (const auto& t : tables) {
    auto stored = handle.get("tables", "table-" + std::to_string(t.number));
    ASSERT_TRUE(stored) << t.number;
    const auto table = stored->get<Table>();
    EXPECT_EQ(table.number, t.number);
    EXPECT_EQ(table.name, "Table " + std::to_string(t.number));
    EXPECT_EQ(table.capacity, t.capacity) << t.number;
    EXPECT_EQ(table.section, t.section) << t.number;
    EXPECT_EQ(table.status, "available");
  }
  EXPECT_EQ(handle.getAll("tables").size(), 12u);
  // The seed logs one line per kind of seeded data.
  EXPECT_EQ(console, (std::vector<std::string>{"Default admin user created",
                                               "Default tables created (12 tables)"}));
}

TEST_F(PosDatabaseTest, SecondStartAddsNothingAndDeletedAdministratorComesBack) {
  reopen();
  console.clear();
  // Advancing the clock lets a re-seeded administrator be told apart by its createdAt.
  clock.advance(60'000);
  auto& db = reopen();
  // The second opening finds both seeds already present and logs nothing.
  EXPECT_TRUE(console.empty());
  EXPECT_EQ(db.userDB.getAll().size(), 1u);
  EXPECT_EQ(local->openDatabase().getAll("tables").size(), 12u);

  db.userDB.remove("admin-1");
  local->openDatabase().remove("tables", "table-3");
  // Only admin-1 is missing, so only the administrator is seeded again, stamped with the advanced
  // clock time.
  reopen();
  EXPECT_EQ(console, (std::vector<std::string>{"Default admin user created"}));
  EXPECT_EQ(repos->userDB.getById("admin-1")->createdAt, Moment{clock.nowMs()});
  EXPECT_EQ(local->openDatabase().getAll("tables").size(), 11u);  // not empty: left alone
}

TEST_F(PosDatabaseTest, InitialPinIsNeverLogged) {
  reopen();
  // No console line may contain the PIN passed to the constructor.
  for (const auto& line : console) EXPECT_EQ(line.find(kPin), std::string::npos) << line;
}

TEST_F(PosDatabaseTest, BuildSettingGivesTheInitialPin) {
  const std::string pin = initialAdminPin();
  ASSERT_EQ(pin.size(), 4u);
  // initialAdminPin must give exactly four digits.
  EXPECT_TRUE(std::all_of(pin.begin(), pin.end(), ::isdigit));
}

// A version-4 profile: orders without by-cashier and by-paid-at (and, oddly, without by-status),
// sessions without the compound index, auditLogs with two indexes, users without by-pin, and no
// invoices store at all.
void makeVersion4(const std::filesystem::path& file) {
  // The callback creates the stores itself, so the file is written at version 4 without running
  // the real upgrade.
  auto db = ObjectDatabase::open(file, 4, [](Transaction& tx, int, int) {
    for (const auto& schema : posStores()) {
      if (schema.name == "invoices") continue;
      auto store = tx.createStore(schema.name);
      for (const auto& index : schema.indexes) {
        const std::string& n = index.name;
        if (schema.name == "orders" &&
            (n == "by-cashier" || n == "by-paid-at" || n == "by-status")) {
          continue;
        }
        if (schema.name == "sessions" && (n == "by-user-status" || n == "by-last-activity")) {
          continue;
        }
        if (schema.name == "auditLogs" && n != "by-ts" && n != "by-actor") continue;
        // users gets no indexes at all, not only no by-pin.
        if (schema.name == "users") continue;
        store.createIndex(index);
      }
    }
  });
  auto tx = db->transaction({"orders", "users"}, TxMode::ReadWrite);
  // order-1 carries a member that Order does not know, and order-2 is pending, so the kept-records
  // check and the pending query each have a case.
  tx.store("orders").put(Json::parse(
      R"({"id":"order-1","status":"paid","paidAt":"2024-12-01T10:00:00.000Z","total":12,
          "sessionId":"s1","shiftId":"s1","legacyField":[1,2]})"));
  tx.store("orders").put(Json::parse(R"({"id":"order-2","status":"pending","total":3})"));
  // The PIN is stored as a number, which getByPin must still match as text.
  tx.store("users").put(Json::parse(R"({"id":"u-old","name":"Old","pin":1234,"role":"cashier"})"));
  tx.commit();
}

TEST_F(PosDatabaseTest, Version4ProfileGainsTheNewIndexesAndKeepsEveryRecord) {
  makeVersion4(file());
  // A snapshot of the orders, taken at version 4 so nothing is upgraded yet.
  const auto before = ObjectDatabase::open(file(), 4, {})->getAll("orders");
  auto& db = reopen();
  auto& handle = local->openDatabase();
  EXPECT_EQ(handle.version(), 5);
  for (const char* index : {"by-cashier", "by-paid-at", "by-session", "by-shift"}) {
    EXPECT_TRUE(handle.hasIndex("orders", index)) << index;
  }
  EXPECT_FALSE(handle.hasIndex("orders", "by-status"));  // not re-checked by the upgrade
  EXPECT_TRUE(handle.hasIndex("sessions", "by-user-status"));
  EXPECT_TRUE(handle.hasIndex("sessions", "by-last-activity"));
  // auditLogs started with two indexes and now has five.
  EXPECT_EQ(handle.indexNames("auditLogs").size(), 5u);
  EXPECT_FALSE(handle.hasIndex("users", "by-pin"));  // other stores are left as they are
  EXPECT_TRUE(handle.hasStore("invoices"));
  // The upgrade adds indexes and stores only, so every order record, unknown members included, is
  // unchanged.
  EXPECT_EQ(handle.getAll("orders"), before);

  // The new index serves, and the missing ones fall back to a scan with the same answer.
  const auto paid = db.orderDB.getPaidBetween(*runtime::parseIsoUtc("2024-12-01T10:00:00Z"),
                                              *runtime::parseIsoUtc("2024-12-01T10:00:00Z"));
  // From and to are the same instant, order-1's paidAt, and the inclusive range still returns it.
  ASSERT_EQ(paid.size(), 1u);
  EXPECT_EQ(paid[0].extra.at("legacyField"), Json({1, 2}));
  // The pending lookup still works although orders has no by-status index.
  ASSERT_EQ(db.orderDB.getPendingOrders().size(), 1u);
  EXPECT_EQ(db.orderDB.getPendingOrders()[0].id, "order-2");
  auto old = db.userDB.getByPin("1234");  // scanned, comparing the PIN as text
  ASSERT_TRUE(old);
  EXPECT_EQ(old->id, "u-old");
}

TEST_F(PosDatabaseTest, DamagedFileIsNeverWipedNorSeeded) {
  const std::string garbage(8192, '\x5a');
  testing::writeFile(file(), "not a database at all\n" + garbage);
  const std::string before = testing::readFile(file());
  LocalDatabase db(file(), clock, kPin);
  // Failing twice shows that a failed open leaves no half-open state that would change a second
  // try.
  for (int attempt = 0; attempt < 2; ++attempt) {
    try {
      db.openDatabase();
      FAIL() << "a damaged file opened";
    } catch (const DatabaseError& e) {
      // The message says both what is wrong and that the file was left unchanged.
      EXPECT_NE(std::string(e.what()).find("not a database"), std::string::npos) << e.what();
      EXPECT_NE(std::string(e.what()).find("untouched"), std::string::npos) << e.what();
    }
  }
  EXPECT_FALSE(db.isOpen());
  EXPECT_EQ(testing::readFile(file()), before);
  // No seed message, because nothing was written.
  EXPECT_TRUE(console.empty());
}

TEST_F(PosDatabaseTest, FailedAdministratorSeedFailsTheFirstOpeningOnly) {
  {
    reopen();
    repos->userDB.remove("admin-1");
    User other;
    other.id = "user-9";
    other.name = "Has the initial PIN";
    other.pin = kPin;
    other.role = "cashier";
    // user-9 takes the initial PIN, so seeding admin-1 again with that PIN breaks uniqueness of
    // the PIN.
    repos->userDB.save(other);
  }
  repos.reset();
  // A new LocalDatabase on the same file tries the seed again because admin-1 is gone.
  local = std::make_unique<LocalDatabase>(file(), clock, kPin);
  // The seed's ConstraintError reaches the caller, yet the database stays open.
  EXPECT_THROW(local->openDatabase(), ConstraintError);
  EXPECT_TRUE(local->isOpen());
  EXPECT_NO_THROW(local->openDatabase());
  // The retry does not seed again, so admin-1 stays absent.
  EXPECT_FALSE(local->openDatabase().get("users", "admin-1"));
}

}  // namespace
}  // namespace velmora::data
