/*
 * Runs the outbox end to end: a real client over libcurl, the fake Bot API, and the store on an
 * SQLite file, all in virtual time. Tests read the store's records through separate connections to
 * confirm three things: the file mirrors the queue and the dead-letter list, it holds no bot
 * token, and it is emptied as items are sent or given up. Other tests cover Telegram's
 * retry_after, restoring from records after a restart (age limit, kept attempt counts, no
 * doubles), and a store that is busy or can't be opened.
 */
#include <gmock/gmock.h>

#include <chrono>
#include <thread>

#include "terminal/data/sqlite_connection.hpp"
#include "terminal/telegram/telegram_db.hpp"
#include "tests/terminal/telegram/outbox/outbox_fixture.hpp"

namespace velmora::telegram {
namespace {

using testing::BotApiAnswer;
using ::testing::HasSubstr;
using ::testing::Not;

constexpr runtime::Millis kHour = 3'600'000;

class OutboxStoreTest : public OutboxEndToEndTest {
 protected:
  // This is the same path the fixture gives its store, so reads here see its writes.
  std::filesystem::path file() const { return dir / "velmora-telegram-v1.sqlite"; }
  // Reads a store through a connection of its own, as another part of the till would, until
  // `ready` holds (the writes land on the store's own thread). The loop is left alone, so
  // nothing is sent meanwhile.
  std::vector<Json> storedWhen(const char* storeName,
                               const std::function<bool(const std::vector<Json>&)>& ready) {
    std::vector<Json> records;
    const auto deadline =
        std::chrono::steady_clock::now() + std::chrono::milliseconds(kAnswerWaitMs);
    // Polls every 5 ms for up to kAnswerWaitMs of real time; on timeout the last read is returned,
    // so the caller's assertion shows what was there.
    do {
      records = openTelegramDatabase(file())->getAll(storeName);
      if (ready(records)) break;
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    } while (std::chrono::steady_clock::now() < deadline);
    return records;
  }
  std::vector<Json> storedCount(const char* storeName, std::size_t n) {
    return storedWhen(storeName, [n](const auto& records) { return records.size() == n; });
  }
  std::string fileBytes() {
    // The WAL file is read too, since recent writes may not yet be checkpointed into the main
    // file.
    return testing::readFile(file()) + testing::readFile(file().string() + "-wal");
  }
};

TEST_F(OutboxStoreTest, RecordsMirrorTheQueueWithoutTheToken) {
  AlertPayload p = alert("order-1", "high");
  p.inlineKeyboard = InlineKeyboard{{InlineButton{"Voir", std::string("o:1"), std::nullopt}}};
  ASSERT_TRUE(outbox.enqueueMessage(p, connection()));
  ASSERT_TRUE(outbox.enqueueMessage(alert("order-2"), connection()));

  const auto records = storedCount("outbox", 2);
  ASSERT_EQ(records.size(), 2u);
  // The order of the records isn't relied on; the one for order-1 is picked by its dedupe key.
  const Json& r = records[0]["payload"]["dedupeKey"] == "order-1" ? records[0] : records[1];
  EXPECT_EQ(r["id"], outbox.queue()[0].id);
  EXPECT_EQ(r["chatId"], kChat);
  EXPECT_EQ(r["attempts"], 0);
  EXPECT_EQ(r["enqueuedAt"], vt.clock.nowMs());
  EXPECT_EQ(r["nextRetryAt"], vt.clock.nowMs());
  EXPECT_EQ(r["payload"], Json(p));
  EXPECT_EQ(r["payload"]["inlineKeyboard"][0][0]["callbackData"], "o:1");
  // The six fields are id, chatId, attempts, enqueuedAt, nextRetryAt and payload; none of them
  // holds the token.
  EXPECT_EQ(r.size(), 6u) << r.dump();
  // The token appears in neither the database nor its WAL.
  EXPECT_THAT(fileBytes(), Not(HasSubstr("AAHoutboxToken")));

  runFor(1'000);
  EXPECT_EQ(api.count("sendMessage"), 2u);
  // After sending, both records are deleted.
  EXPECT_TRUE(storedCount("outbox", 0).empty());
}

TEST_F(OutboxStoreTest, FourFailedSendsEndInTheDeadLetterStore) {
  api.setStanding("sendMessage", BotApiAnswer::failure("Bad Request: chat not found"));
  ASSERT_TRUE(outbox.enqueueMessage(alert("stock-9", "high", "low_stock"), connection()));
  const std::string id = outbox.queue()[0].id;

  runFor(1'000);
  // Only one attempt after 1 s, because the first failure waits 6 s before retrying.
  ASSERT_EQ(api.count("sendMessage"), 1u);
  // A retry is written back with its attempt count.
  auto records =
      storedWhen("outbox", [](const auto& r) { return r.size() == 1 && r[0]["attempts"] == 1; });
  ASSERT_EQ(records.size(), 1u);
  EXPECT_EQ(records[0]["attempts"], 1);
  EXPECT_EQ(records[0]["nextRetryAt"], outbox.queue()[0].nextRetryAt);

  // Three more attempts fit within this minute: after waits of 6, 12 and 24 s, each sent 100 ms
  // after it is due, they go at 6.1, 18.2 and 42.3 s.
  runFor(60'000);
  EXPECT_EQ(api.count("sendMessage"), 4u);
  const auto letters = outbox.getDeadLetters();
  ASSERT_EQ(letters.size(), 1u);
  EXPECT_EQ(letters[0].totalAttempts, 4);
  EXPECT_EQ(letters[0].lastError, "Bad Request: chat not found");
  EXPECT_TRUE(storedCount("outbox", 0).empty());
  const auto dlq = storedCount("dlq", 1);
  ASSERT_EQ(dlq.size(), 1u);
  // The dead-letter record is the DeadLetter value as JSON, keyed by the queue item's id, and it
  // carries no message text.
  EXPECT_EQ(dlq[0], Json(letters[0]));
  EXPECT_EQ(dlq[0]["id"], id);
  EXPECT_FALSE(dlq[0].contains("text"));
}

TEST_F(OutboxStoreTest, TelegramsRetryAfterIsHonoured) {
  api.script("sendMessage", BotApiAnswer::tooManyRequests(7));
  ASSERT_TRUE(outbox.enqueueMessage(alert("burst-1"), connection()));
  runFor(0);
  ASSERT_EQ(api.count("sendMessage"), 1u);
  const runtime::Millis failedAt = vt.clock.nowMs();
  // Telegram's 7 s outweigh the 6 s of the first back-off.
  EXPECT_EQ(outbox.queue().at(0).nextRetryAt, failedAt + 7'000);
  // Nothing goes at 7,099 ms; the retry goes with the drain at 7,100, which is 100 ms after it
  // fell due.
  runFor(7'099);
  EXPECT_EQ(api.count("sendMessage"), 1u);
  runFor(1);
  EXPECT_EQ(api.count("sendMessage"), 2u);
  EXPECT_EQ(outbox.getOutboxStats().successCount, 1u);
}

TEST_F(OutboxStoreTest, ARetryAfterBeyondTheCapGivesUpAtOnce) {
  // 3,600 s is beyond the cap, so the first answer makes a dead letter with one attempt and
  // Telegram's description.
  api.script("sendMessage", BotApiAnswer::tooManyRequests(3'600));
  ASSERT_TRUE(outbox.enqueueMessage(alert("burst-2"), connection()));
  runFor(60'000);
  EXPECT_EQ(api.count("sendMessage"), 1u);
  const auto letters = outbox.getDeadLetters();
  ASSERT_EQ(letters.size(), 1u);
  EXPECT_EQ(letters[0].totalAttempts, 1);
  EXPECT_EQ(letters[0].lastError, "Too Many Requests: retry after 3600");
}

class RestoreTest : public OutboxStoreTest {
 protected:
  // Writes records straight into the database before the test's restore, using outboxRecord so
  // they have the store's own layout. One record is 25 h old with no attempts; the other is 23 h
  // old with two attempts made.
  void SetUp() override {
    auto db = openTelegramDatabase(file());
    const runtime::Millis now = vt.clock.nowMs();
    db->put("outbox", record("q_old", "stale", now - 25 * kHour, 0));
    db->put("outbox", record("q_young", "young", now - 23 * kHour, 2));
  }
  static Json record(const std::string& id, const std::string& key, runtime::Millis enqueuedAt,
                     int attempts) {
    QueueItem item;
    item.id = id;
    item.payload = alert(key);
    // The record keeps its own chat id, but the send takes its token from the connection passed to
    // restoreOutbox.
    item.config = BotConnection{"", "-555"};
    item.attempts = attempts;
    item.enqueuedAt = enqueuedAt;
    item.nextRetryAt = enqueuedAt + 10'000;
    return outboxRecord(item);
  }
  // Restore answers through a callback, so the loop runs until the count arrives.
  std::size_t restore() {
    std::optional<std::size_t> restored;
    outbox.restoreOutbox(connection(), [&](std::size_t n) { restored = n; });
    EXPECT_TRUE(vt.runUntil([&] { return restored.has_value(); }, kAnswerWaitMs));
    return restored.value_or(0);
  }
};

TEST_F(RestoreTest, DropsWhatIsOlderThanADayAndSendsTheRestOnce) {
  // Only q_young, which is within a day, comes back; q_old is dropped.
  EXPECT_EQ(restore(), 1u);
  ASSERT_EQ(outbox.queue().size(), 1u);
  EXPECT_EQ(outbox.queue()[0].id, "q_young");
  EXPECT_EQ(outbox.queue()[0].attempts, 2);
  runFor(5'000);
  const auto sent = api.requests("sendMessage");
  ASSERT_EQ(sent.size(), 1u);
  EXPECT_EQ(sent[0].json["text"], "<b>young</b>");
  EXPECT_EQ(sent[0].json["chat_id"], "-555");  // the record's chat
  EXPECT_EQ(sent[0].token, kToken);            // the current token
  EXPECT_TRUE(storedCount("outbox", 0).empty());

  // A second restore finds nothing left to send.
  EXPECT_EQ(restore(), 0u);
  runFor(5'000);
  EXPECT_EQ(api.count("sendMessage"), 1u);
}

TEST_F(RestoreTest, RestoredItemsKeepTheirAttempts) {
  api.setStanding("sendMessage", BotApiAnswer::serverError());
  ASSERT_EQ(restore(), 1u);
  // Attempts continue from the stored 2, so two more failures reach the limit of four.
  runFor(120'000);
  EXPECT_EQ(api.count("sendMessage"), 2u);  // attempts 3 and 4
  ASSERT_EQ(outbox.getDeadLetters().size(), 1u);
  EXPECT_EQ(outbox.getDeadLetters()[0].totalAttempts, 4);
}

TEST_F(RestoreTest, AnItemAlreadyQueuedIsNotRestoredTwice) {
  // It stays queued (on the wire) while the second restore reads its record again.
  api.setStanding("sendMessage", BotApiAnswer::hang(std::chrono::seconds(30)));
  ASSERT_EQ(restore(), 1u);
  // The in-flight item's record is still in the file, but its id is already queued, so it is
  // skipped.
  EXPECT_EQ(restore(), 0u);
  EXPECT_EQ(outbox.queue().size(), 1u);
}

TEST_F(RestoreTest, ClearedQueueComesBackFromItsRecords) {
  ASSERT_TRUE(outbox.enqueueMessage(alert("fresh"), connection()));
  // clearQueue empties memory only and the records stay, so the restore brings back "fresh" and
  // q_young; q_old is too old.
  outbox.clearQueue();
  EXPECT_EQ(restore(), 2u);
  runFor(5'000);
  EXPECT_EQ(api.count("sendMessage"), 2u);
}

TEST_F(OutboxStoreTest, EnqueueDoesNotWaitForABusyDatabase) {
  data::SqliteConnection blocker(file());
  // This connection holds the write lock, and enqueue must return anyway.
  blocker.exec("BEGIN EXCLUSIVE");
  // Returns while another connection holds the write lock; the record follows once it is free.
  ASSERT_TRUE(outbox.enqueueMessage(alert("during-lock"), connection()));
  ASSERT_TRUE(outbox.enqueueMessage(alert("during-lock-2"), connection()));
  blocker.exec("COMMIT");
  // Both records appear once the lock is released.
  EXPECT_EQ(storedCount("outbox", 2).size(), 2u);
}

TEST_F(OutboxStoreTest, AnUnwritableStoreLeavesTheQueueWorking) {
  // A folder where the database file should be: every open fails.
  testing::TempDir other;
  // A directory at the database path makes every open fail.
  std::filesystem::create_directory(other / "velmora-telegram-v1.sqlite");
  TelegramOutboxStore broken(vt.loop, other / "velmora-telegram-v1.sqlite");
  TelegramOutbox box(vt.loop, client, &broken, noJitter());
  // Sending proceeds without persistence, and restoring from the broken store yields zero items.
  ASSERT_TRUE(box.enqueueMessage(alert("still-goes"), connection()));
  velmora::telegram::runFor(vt, box, 1'000);
  EXPECT_EQ(api.count("sendMessage"), 1u);
  EXPECT_EQ(box.getOutboxStats().successCount, 1u);
  std::optional<std::size_t> restored;
  box.restoreOutbox(connection(), [&](std::size_t n) { restored = n; });
  ASSERT_TRUE(vt.runUntil([&] { return restored.has_value(); }, kAnswerWaitMs));
  EXPECT_EQ(*restored, 0u);
}

}  // namespace
}  // namespace velmora::telegram
