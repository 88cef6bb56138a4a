/*
 * Exercises ObjectDatabase, a record database with stores and indexes kept in a .sqlite file. It
 * covers versioned opening with an upgrade callback, keyed records that need a text id, plain,
 * unique and compound indexes, and transactions. Each test opens a file in the fixture's temporary
 * folder, and openV1 builds the one "items" store with three indexes that the record and index
 * tests reuse. The upgrade callback runs inside a Transaction and receives the stored and
 * requested versions. If it throws, the file is left as if the open had not happened. Transactions
 * are limited to named stores and a mode, and their writes apply only on commit.
 */
#include "terminal/data/object_database.hpp"

#include <gtest/gtest.h>

#include "tests/support/temp_dir.hpp"

namespace velmora::data {
namespace {

using testing::TempDir;

// Collects each record's "id" member in order, so result order can be compared as a list of
// strings; at("id") throws for a record without one.
std::vector<std::string> ids(const std::vector<Json>& records) {
  std::vector<std::string> out;
  for (const auto& r : records) out.push_back(r.at("id"));
  return out;
}

// A small database: "items" with a plain, a unique and a compound index.
class ObjectDatabaseTest : public ::testing::Test {
 protected:
  // The callback ignores both version numbers, which works because here it only runs on a fresh
  // file going from 0 to 1.
  std::unique_ptr<ObjectDatabase> openV1() {
    return ObjectDatabase::open(file(), 1, [](Transaction& tx, int, int) {
      auto items = tx.createStore("items");
      // Each index spec is a name, a list of key paths and a unique flag. by-kind-size has two
      // paths, so it is compound and takes array keys such as ["tea", 3].
      items.createIndex({"by-kind", {"kind"}, false});
      items.createIndex({"by-code", {"code"}, true});
      items.createIndex({"by-kind-size", {"kind", "size"}, false});
    });
  }
  std::filesystem::path file() const { return dir / "test.sqlite"; }

  TempDir dir;
};

TEST_F(ObjectDatabaseTest, UpgradeRunsOnceWithTheStoredVersion) {
  std::vector<std::pair<int, int>> calls;
  // Records each (from, to) pair and creates stores only when they are absent, so the same
  // callback serves both a fresh file and an upgrade.
  auto record = [&calls](Transaction& tx, int from, int to) {
    calls.emplace_back(from, to);
    if (!tx.hasStore("a")) tx.createStore("a");
    if (to >= 3 && !tx.hasStore("b")) tx.createStore("b");
  };
  {
    auto db = ObjectDatabase::open(file(), 2, record);
    EXPECT_EQ(db->version(), 2);
    db->put("a", {{"id", "x"}});
  }
  // Reopening at the stored version 2 must not call the callback, so calls gains no entry here.
  ObjectDatabase::open(file(), 2, record);
  auto db = ObjectDatabase::open(file(), 3, record);
  // The opens go 0 to 2 and then 2 to 3: from is the version found in the file, and the repeated
  // open at version 2 added nothing.
  EXPECT_EQ(calls, (std::vector<std::pair<int, int>>{{0, 2}, {2, 3}}));
  EXPECT_EQ(db->storeNames(), (std::vector<std::string>{"a", "b"}));
  // The record written at version 2 survives the upgrade to 3.
  EXPECT_TRUE(db->get("a", "x"));
}

TEST_F(ObjectDatabaseTest, FailedUpgradeLeavesNothingBehind) {
  EXPECT_THROW(ObjectDatabase::open(file(), 1,
                                    [](Transaction& tx, int, int) {
                                      tx.createStore("half");
                                      throw std::runtime_error("boom");
                                    }),
               std::runtime_error);
  // The callback asserts from == 0, which shows that the failed attempt did not record version 1
  // either.
  auto db =
      ObjectDatabase::open(file(), 1, [](Transaction&, int from, int) { EXPECT_EQ(from, 0); });
  EXPECT_FALSE(db->hasStore("half"));
}

TEST_F(ObjectDatabaseTest, NewerStoredVersionIsRefused) {
  // An empty upgrade callback is accepted, and the file is created at version 4.
  ObjectDatabase::open(file(), 4, {});
  EXPECT_NO_THROW(ObjectDatabase::open(file(), 4, {}));
  // Asking for an older version than the file holds is refused with DatabaseError instead of
  // downgrading.
  EXPECT_THROW(ObjectDatabase::open(file(), 3, {}), DatabaseError);
}

TEST_F(ObjectDatabaseTest, StoreReadsWritesInKeyOrder) {
  auto db = openV1();
  for (const char* id : {"m", "b", "z", "a"}) db->put("items", {{"id", id}, {"n", 1}});
  db->put("items", {{"id", "b"}, {"n", 2}});  // replaces the whole record
  // getAll returns records in ascending id order, not insertion order: m, b, z, a went in and a,
  // b, m, z come out.
  EXPECT_EQ(ids(db->getAll("items")), (std::vector<std::string>{"a", "b", "m", "z"}));
  EXPECT_EQ(db->get("items", "b"), (Json{{"id", "b"}, {"n", 2}}));
  EXPECT_FALSE(db->get("items", "nope"));
  // Removing a missing id is expected not to throw.
  db->remove("items", "nope");
  db->remove("items", "m");
  EXPECT_EQ(db->getAll("items").size(), 3u);
  db->clear("items");
  EXPECT_TRUE(db->getAll("items").empty());
}

TEST_F(ObjectDatabaseTest, RecordsNeedATextId) {
  auto db = openV1();
  // A missing id, a numeric id, an array and a bare string are all refused, so put needs an object
  // with a string id.
  for (const Json& bad : {Json{{"n", 1}}, Json{{"id", 5}}, Json::array(), Json("x")}) {
    EXPECT_THROW(db->put("items", bad), DatabaseError) << bad.dump();
  }
}

TEST_F(ObjectDatabaseTest, IndexReadsInIndexKeyThenRecordKeyOrder) {
  auto db = openV1();
  const Json records = Json::parse(R"([
    {"id":"r1","kind":"tea","size":3,"code":"T3"},
    {"id":"r2","kind":"coffee","size":1,"code":"C1"},
    {"id":"r0","kind":"tea","size":1},
    {"id":"r3","kind":"tea","size":2,"code":"T2"},
    {"id":"r4","size":9,"code":"X"},
    {"id":"r5","kind":"water","size":2}
  ])");
  for (const auto& r : records) db->put("items", r);
  auto tx = db->transaction({"items"}, TxMode::ReadOnly);
  auto items = tx.store("items");

  // Equal index keys are ordered by record id: the three tea records come back r0, r1, r3 although
  // they went in as r1, r0, r3.
  EXPECT_EQ(ids(items.index("by-kind").getAll("tea")),
            (std::vector<std::string>{"r0", "r1", "r3"}));
  // get through an index gives the first record in that order, or nothing when no record has the
  // key.
  EXPECT_EQ(items.index("by-kind").get("tea")->at("id"), "r0");
  EXPECT_FALSE(items.index("by-kind").get("juice"));
  EXPECT_EQ(items.index("by-code").get("T2")->at("id"), "r3");

  struct Range {
    Json low, high;
    std::vector<std::string> expected;
  };
  // Bounds compare as strings: "te".."tf" takes every "tea", and "coffee".."tea" takes the coffee
  // record before the tea ones.
  const Range single[] = {
      {"coffee", "tea", {"r2", "r0", "r1", "r3"}},  // both bounds included
      {"tea", "tea", {"r0", "r1", "r3"}},
      {"te", "tf", {"r0", "r1", "r3"}},
      {"tea", "coffee", {}},  // reversed bounds: nothing
  };
  for (const auto& c : single) {
    EXPECT_EQ(ids(items.index("by-kind").getAllInRange(c.low, c.high)), c.expected)
        << c.low << ".." << c.high;
  }
  // Compound keys compare element by element. ["coffee",1]..["tea",1] takes r2 (coffee,1) and r0
  // (tea,1) but not r3 (tea,2), and in the last range r3 (tea,2) comes before r1 (tea,3) and r5
  // (water,2).
  const Range compound[] = {
      {Json{"tea", 1}, Json{"tea", 2}, {"r0", "r3"}},
      {Json{"coffee", 1}, Json{"tea", 1}, {"r2", "r0"}},
      {Json{"tea", 2}, Json{"water", 2}, {"r3", "r1", "r5"}},
  };
  for (const auto& c : compound) {
    EXPECT_EQ(ids(items.index("by-kind-size").getAllInRange(c.low, c.high)), c.expected)
        << c.low << ".." << c.high;
  }
  EXPECT_EQ(ids(items.index("by-kind-size").getAll(Json{"tea", 3})),
            (std::vector<std::string>{"r1"}));
  EXPECT_EQ(items.index("by-kind-size").count(Json{"tea", 3}), 1u);
  // A compound index needs an array key, so a single string is refused.
  EXPECT_THROW(items.index("by-kind-size").getAll("tea"), DatabaseError);
  // An unknown index name throws at lookup, before any read.
  EXPECT_THROW(items.index("by-nothing"), NotFoundError);

  // Open bounds, reversed order and a limit.
  auto byKind = items.index("by-kind");
  // A missing bound is open: from "tea" upward reaches "water", and up to "coffee" reaches only
  // r2.
  EXPECT_EQ(ids(byKind.query({Json("tea"), std::nullopt})),
            (std::vector<std::string>{"r0", "r1", "r3", "r5"}));
  EXPECT_EQ(ids(byKind.query({std::nullopt, Json("coffee")})), (std::vector<std::string>{"r2"}));
  // No bounds, Descending and a limit of 3 give the three highest keys, highest first.
  EXPECT_EQ(ids(byKind.query({}, Direction::Descending, 3)),
            (std::vector<std::string>{"r5", "r3", "r1"}));
}

TEST_F(ObjectDatabaseTest, UniqueViolationReachesTheCallerAndUndoesTheTransaction) {
  auto db = openV1();
  db->put("items", {{"id", "a"}, {"code", "K"}});
  {
    auto tx = db->transaction({"items"}, TxMode::ReadWrite);
    auto items = tx.store("items");
    items.put({{"id", "b"}, {"code", "L"}});
    try {
      items.put({{"id", "c"}, {"code", "K"}});
      // Reaching this line means put accepted a second record with code K.
      FAIL() << "a second record with code K was stored";
    } catch (const ConstraintError& e) {
      // The error text names the violated index.
      EXPECT_NE(std::string(e.what()).find("by-code"), std::string::npos) << e.what();
    }
  }  // not committed
  // The scope ended without commit, so b's earlier successful put was dropped too and only a
  // remains.
  EXPECT_EQ(ids(db->getAll("items")), (std::vector<std::string>{"a"}));
  // The same record may keep its own key, and records without the field do not collide.
  db->put("items", {{"id", "a"}, {"code", "K"}, {"n", 2}});
  db->put("items", {{"id", "d"}});
  db->put("items", {{"id", "e"}});
  // a was rewritten in place, so three records remain: a, d and e.
  EXPECT_EQ(db->getAll("items").size(), 3u);
}

TEST_F(ObjectDatabaseTest, WritesOfOneTransactionApplyTogether) {
  auto db = openV1();
  {
    auto tx = db->transaction({"items"}, TxMode::ReadWrite);
    tx.store("items").put({{"id", "a"}});
    tx.store("items").put({{"id", "b"}});
    // Only commit makes the two puts visible; the second scope below ends without one.
    tx.commit();
  }
  EXPECT_EQ(db->getAll("items").size(), 2u);
  {
    auto tx = db->transaction({"items"}, TxMode::ReadWrite);
    tx.store("items").remove("a");
    tx.store("items").put({{"id", "c"}});
  }
  // The uncommitted remove of a and put of c both vanish.
  EXPECT_EQ(ids(db->getAll("items")), (std::vector<std::string>{"a", "b"}));
}

TEST_F(ObjectDatabaseTest, TransactionsKeepToTheirModeAndScope) {
  auto db = ObjectDatabase::open(file(), 1, [](Transaction& tx, int, int) {
    tx.createStore("a");
    tx.createStore("b");
  });
  // Naming a store that does not exist fails when the transaction is created.
  EXPECT_THROW(db->transaction({"missing"}, TxMode::ReadOnly), NotFoundError);
  auto tx = db->transaction({"a"}, TxMode::ReadOnly);
  // A read-only transaction refuses writes, stores outside its scope and store creation.
  EXPECT_THROW(tx.store("a").put({{"id", "x"}}), DatabaseError);
  EXPECT_THROW(tx.store("b"), NotFoundError);
  EXPECT_THROW(tx.createStore("c"), DatabaseError);
  EXPECT_THROW(db->transaction({"b"}, TxMode::ReadOnly), DatabaseError);  // one at a time
  tx.commit();
  // A transaction commits once; a second commit is an error.
  EXPECT_THROW(tx.commit(), DatabaseError);
}

TEST_F(ObjectDatabaseTest, NamesThatCannotBeIdentifiersAreRefused) {
  // Store names must be identifiers, so the empty name, a space, quotes and a non-ASCII letter all
  // fail.
  const char* badStores[] = {"", "a b", "x\"; DROP TABLE y; --", "a'b", "é"};
  for (const char* name : badStores) {
    EXPECT_THROW(ObjectDatabase::open(file(), 1,
                                      [name](Transaction& tx, int, int) { tx.createStore(name); }),
                 DatabaseError)
        << name;
  }
  // Key paths are dot-separated identifiers, so empty segments (a..b, .a), a dash, a quote and an
  // empty path list are refused.
  const std::vector<std::string> badPaths[] = {{"a')--"}, {"a..b"}, {".a"}, {"a-b"}, {}};
  for (const auto& path : badPaths) {
    EXPECT_THROW(ObjectDatabase::open(file(), 1,
                                      [&path](Transaction& tx, int, int) {
                                        tx.createStore("s").createIndex({"by-x", path, false});
                                      }),
                 DatabaseError);
  }
  // A dotted path reaches into nested objects, and non-ASCII values are accepted even though
  // non-ASCII names are not.
  auto db = ObjectDatabase::open(dir / "nested.sqlite", 1, [](Transaction& tx, int, int) {
    tx.createStore("s").createIndex({"by-city", {"address.city"}, false});
  });
  db->put("s", {{"id", "1"}, {"address", {{"city", "Fès"}}}});
  auto tx = db->transaction({"s"}, TxMode::ReadOnly);
  EXPECT_EQ(tx.store("s").index("by-city").getAll("Fès").size(), 1u);
}

TEST_F(ObjectDatabaseTest, UniqueIndexOverDuplicatesFailsTheUpgrade) {
  ObjectDatabase::open(file(), 1, [](Transaction& tx, int, int) {
    tx.createStore("s");
  })->put("s", {{"id", "1"}, {"pin", "1111"}});
  // Both writes happen at version 1 with no index on pin, so two records can share "1111".
  ObjectDatabase::open(file(), 1, {})->put("s", {{"id", "2"}, {"pin", "1111"}});
  // Building a unique index over existing duplicates throws ConstraintError and undoes the whole
  // upgrade.
  EXPECT_THROW(ObjectDatabase::open(file(), 2,
                                    [](Transaction& tx, int, int) {
                                      tx.store("s").createIndex({"by-pin", {"pin"}, true});
                                    }),
               ConstraintError);
  auto db = ObjectDatabase::open(file(), 1, {});
  // The file is still at version 1 with no by-pin index: the failed open left it as it was.
  EXPECT_EQ(db->version(), 1);
  EXPECT_FALSE(db->hasIndex("s", "by-pin"));
}

}  // namespace
}  // namespace velmora::data
