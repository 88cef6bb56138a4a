#pragma once

#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "terminal/data/object_database.hpp"
#include "terminal/runtime/event_loop.hpp"
#include "terminal/runtime/json.hpp"
#include "terminal/runtime/worker_pool.hpp"

namespace velmora::telegram {

// Where the outbox mirrors its queue and its dead letters. Writes are asked for and never
// awaited; failures are reported on the console and otherwise ignored, the queue goes on in
// memory. Called on the terminal loop; answers come back on it.
class OutboxStore {
 public:
  virtual ~OutboxStore() = default;
  virtual void putRecord(Json record) = 0;
  virtual void deleteRecord(std::string id) = 0;
  virtual void putDeadLetter(Json record) = 0;
  // Every outbox record in key order, after the writes asked for before; an unreadable store
  // answers an empty list.
  virtual void readRecords(std::function<void(std::vector<Json>)> done) = 0;
  // Answers once every write asked for so far has reached the disk or failed.
  virtual void afterWrites(std::function<void()> done) = 0;
};

// The `outbox` and `dlq` stores of the Telegram database, written on a thread of their own so a
// sale never waits on the disk: writes asked for close together go in one transaction.
class TelegramOutboxStore final : public OutboxStore {
 public:
  TelegramOutboxStore(runtime::EventLoop& loop, std::filesystem::path file);
  // Finishes the writes already asked for.
  ~TelegramOutboxStore() override;

  void putRecord(Json record) override;
  void deleteRecord(std::string id) override;
  void putDeadLetter(Json record) override;
  void readRecords(std::function<void(std::vector<Json>)> done) override;
  void afterWrites(std::function<void()> done) override;

 private:
  struct Write {
    enum class Kind { PutRecord, DeleteRecord, PutDeadLetter } kind;
    std::string id;
    Json record;
  };

  void add(Write write);
  // On the writer thread.
  void flush();
  void apply(data::Transaction& tx, const Write& write);
  data::ObjectDatabase* database();
  void answer(std::function<void()> task);

  runtime::EventLoop& loop_;
  std::filesystem::path file_;
  std::unique_ptr<data::ObjectDatabase> db_;  // writer thread only
  std::mutex mutex_;
  std::vector<Write> pending_;
  bool flushQueued_ = false;
  std::shared_ptr<int> alive_ = std::make_shared<int>(0);
  // Last: it is joined first, while everything its work uses is still there.
  runtime::WorkerPool writer_{1};
};

}  // namespace velmora::telegram
