/*
 * Checks the on-disk object database behind the outbox and related records. A fresh file opens at
 * version 2 with nine stores and their named indexes. Indexes resolve nested and compound keys and
 * enforce one subscription per chat. A version 1 file is upgraded in place. Each test opens its
 * own file under a temporary directory, so the tests share no state.
 */
#include "terminal/telegram/telegram_db.hpp"

#include <gtest/gtest.h>

#include "tests/support/temp_dir.hpp"

namespace velmora::telegram {
namespace {

TEST(TelegramDatabase, NewFileHasTheNineStoresWithTheirIndexes) {
  testing::TempDir dir;
  auto db = openTelegramDatabase(dir / kTelegramDatabaseFile);
  EXPECT_EQ(db->version(), 2);
  // Maps each store name to the exact set of index names it must carry; comparing sets makes the
  // order returned by indexNames irrelevant.
  const std::map<std::string, std::set<std::string>> expected = {
      {"outbox", {"by-priority", "by-enqueued"}},
      {"dlq", {"by-time"}},
      {"command_audit_log", {"by-date", "by-command", "by-chat"}},
      {"checklist_runs", {"by-type-date", "by-date"}},
      {"telegram_subscriptions", {"by-chat-id", "by-role"}},
      {"alert_preferences", {"by-chat-id", "by-updated"}},
      {"delivery_attempts", {"by-item-id", "by-created"}},
      {"report_jobs", {"by-status", "by-created"}},
      {"media_delivery_log", {"by-job-id", "by-created"}},
  };
  const auto names = db->storeNames();
  // Counts distinct store names, so nine different stores must exist whatever order storeNames
  // returns them in.
  EXPECT_EQ(std::set<std::string>(names.begin(), names.end()).size(), 9u);
  for (const auto& [store, indexes] : expected) {
    ASSERT_TRUE(db->hasStore(store)) << store;
    const auto found = db->indexNames(store);
    EXPECT_EQ(std::set<std::string>(found.begin(), found.end()), indexes) << store;
  }
}

TEST(TelegramDatabase, IndexesReadTheNestedAndCompoundKeys) {
  testing::TempDir dir;
  auto db = openTelegramDatabase(dir / kTelegramDatabaseFile);
  // by-priority reads the priority nested under payload, so q1 is filed under high and q2 under
  // low.
  db->put("outbox", Json{{"id", "q1"}, {"payload", {{"priority", "high"}}}, {"enqueuedAt", 5}});
  db->put("outbox", Json{{"id", "q2"}, {"payload", {{"priority", "low"}}}, {"enqueuedAt", 3}});
  db->put("checklist_runs", Json{{"id", "c1"}, {"type", "opening"}, {"date", "2025-01-15"}});
  db->put("checklist_runs", Json{{"id", "c2"}, {"type", "closing"}, {"date", "2025-01-15"}});
  auto tx = db->transaction({"outbox", "checklist_runs", "telegram_subscriptions"},
                            data::TxMode::ReadWrite);
  auto byPriority = tx.store("outbox").index("by-priority").getAll(Json("high"));
  ASSERT_EQ(byPriority.size(), 1u);
  EXPECT_EQ(byPriority[0]["id"], "q1");
  // by-type-date is compound: its key is the array of type then date, so only the opening run
  // matches even though both runs share a date.
  auto byTypeDate = tx.store("checklist_runs")
                        .index("by-type-date")
                        .getAll(Json::array({"opening", "2025-01-15"}));
  ASSERT_EQ(byTypeDate.size(), 1u);
  EXPECT_EQ(byTypeDate[0]["id"], "c1");
  // One subscription per chat.
  auto subs = tx.store("telegram_subscriptions");
  subs.put(Json{{"id", "s1"}, {"chatId", "-1"}, {"role", "manager"}});
  // The second put reuses chat -1 under a new id, and the store rejects it with ConstraintError.
  EXPECT_THROW(subs.put(Json{{"id", "s2"}, {"chatId", "-1"}, {"role", "owner"}}),
               data::ConstraintError);
}

TEST(TelegramDatabase, AnOlderFileKeepsItsStoresAndGainsOnlyTheMissingOnes) {
  testing::TempDir dir;
  const auto file = dir / kTelegramDatabaseFile;
  {
    // The first version: an outbox without indexes, holding a record.
    auto v1 = data::ObjectDatabase::open(
        file, 1, [](data::Transaction& tx, int, int) { tx.createStore("outbox"); });
    v1->put("outbox", Json{{"id", "q_kept"}, {"chatId", "-1"}});
  }
  auto db = openTelegramDatabase(file);
  EXPECT_EQ(db->version(), 2);
  EXPECT_EQ(db->get("outbox", "q_kept"), (Json{{"id", "q_kept"}, {"chatId", "-1"}}));
  // The upgrade leaves the existing outbox as it was, record included and no indexes added, while
  // stores missing from the file are created with their indexes.
  EXPECT_TRUE(db->indexNames("outbox").empty());
  EXPECT_TRUE(db->hasStore("dlq"));
  EXPECT_TRUE(db->hasIndex("dlq", "by-time"));
  EXPECT_EQ(db->storeNames().size(), 9u);
}

}  // namespace
}  // namespace velmora::telegram
