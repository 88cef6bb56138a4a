/*
 * Mirrors the outbox queue and its dead letters into the Telegram database from a single writer
 * thread. Each put or delete is queued under the mutex in pending_, and only the first write after
 * a flush submits a flush job, so writes that arrive before that job runs share one transaction.
 * Reads and afterWrites go through the same writer, so they see every write asked for before them.
 * Their answers are posted back to the loop and dropped if they run after the store is gone. The
 * database is opened lazily on the writer thread, and each later job tries again while opening
 * fails.
 */
#include "terminal/telegram/outbox_store.hpp"

#include <exception>

#include "terminal/runtime/console.hpp"
#include "terminal/telegram/telegram_db.hpp"
#include "terminal/telegram/text_helpers.hpp"

namespace velmora::telegram {
namespace {

void reportStoreError(const std::exception& e) {
  runtime::consoleWarn("[outbox] store error:", sanitizeError(e));
}

}  // namespace

TelegramOutboxStore::TelegramOutboxStore(runtime::EventLoop& loop, std::filesystem::path file)
    : loop_(loop), file_(std::move(file)) {}

TelegramOutboxStore::~TelegramOutboxStore() {
  writer_.shutdown();
}

void TelegramOutboxStore::putRecord(Json record) {
  // A missing id gives an empty string; for a put the id is only carried along, since apply stores
  // the record itself.
  std::string id = record.value("id", std::string());
  add(Write{Write::Kind::PutRecord, std::move(id), std::move(record)});
}

void TelegramOutboxStore::deleteRecord(std::string id) {
  add(Write{Write::Kind::DeleteRecord, std::move(id), nullptr});
}

void TelegramOutboxStore::putDeadLetter(Json record) {
  std::string id = record.value("id", std::string());
  add(Write{Write::Kind::PutDeadLetter, std::move(id), std::move(record)});
}

void TelegramOutboxStore::add(Write write) {
  bool submit = false;
  {
    std::lock_guard lock(mutex_);
    pending_.push_back(std::move(write));
    // Only the write that finds no flush queued submits one; later writes ride on that job, which
    // takes pending_ whole when it runs.
    submit = !flushQueued_;
    flushQueued_ = true;
  }
  if (submit) writer_.submit([this] { flush(); });
}

void TelegramOutboxStore::answer(std::function<void()> task) {
  // The posted task holds only a weak_ptr to alive_, so it is skipped once the store, and alive_
  // with it, has been destroyed.
  std::weak_ptr<int> alive = alive_;
  loop_.post([alive, task = std::move(task)] {
    if (!alive.expired()) task();
  });
}

void TelegramOutboxStore::readRecords(std::function<void(std::vector<Json>)> done) {
  // The writer runs its jobs in order, so every write asked for before is flushed first.
  writer_.submit([this, done = std::move(done)]() mutable {
    std::vector<Json> records;
    try {
      // A database that cannot be opened answers an empty list, as a failing read does.
      if (auto* db = database()) records = db->getAll("outbox");
    } catch (const std::exception& e) {
      reportStoreError(e);
      records.clear();
    }
    answer([done = std::move(done), records = std::move(records)]() mutable {
      done(std::move(records));
    });
  });
}

void TelegramOutboxStore::afterWrites(std::function<void()> done) {
  // An empty job on the writer: it runs after every flush submitted before it, and only then posts
  // done to the loop.
  writer_.submit([this, done = std::move(done)]() mutable { answer(std::move(done)); });
}

data::ObjectDatabase* TelegramOutboxStore::database() {
  // db_ stays null after a failed open, so the next job tries again.
  if (!db_) {
    try {
      db_ = openTelegramDatabase(file_);
    } catch (const std::exception& e) {
      reportStoreError(e);
    }
  }
  return db_.get();
}

void TelegramOutboxStore::apply(data::Transaction& tx, const Write& write) {
  switch (write.kind) {
    case Write::Kind::PutRecord:
      tx.store("outbox").put(write.record);
      break;
    case Write::Kind::DeleteRecord:
      tx.store("outbox").remove(write.id);
      break;
    case Write::Kind::PutDeadLetter:
      tx.store("dlq").put(write.record);
      break;
  }
}

void TelegramOutboxStore::flush() {
  std::vector<Write> batch;
  {
    std::lock_guard lock(mutex_);
    // Taking the writes and clearing flushQueued_ under one lock means any write added after this
    // point submits a new flush.
    batch.swap(pending_);
    flushQueued_ = false;
  }
  if (batch.empty()) return;
  auto* db = database();
  // Without a database the batch is dropped; database() has already reported why.
  if (!db) return;
  try {
    // The whole batch goes in one transaction over both stores and is committed together.
    auto tx = db->transaction({"outbox", "dlq"}, data::TxMode::ReadWrite);
    for (const auto& write : batch) apply(tx, write);
    tx.commit();
    return;
  } catch (const std::exception& e) {
    reportStoreError(e);
  }
  // One bad write must not cost the others: try them one by one.
  for (const auto& write : batch) {
    try {
      auto tx = db->transaction({"outbox", "dlq"}, data::TxMode::ReadWrite);
      apply(tx, write);
      tx.commit();
    } catch (const std::exception& e) {
      reportStoreError(e);
    }
  }
}

}  // namespace velmora::telegram
