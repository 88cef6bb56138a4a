#pragma once

#include <cstddef>
#include <deque>
#include <functional>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "terminal/runtime/event_loop.hpp"
#include "terminal/telegram/outbox_store.hpp"
#include "terminal/telegram/outbox_types.hpp"
#include "terminal/telegram/telegram_client.hpp"

namespace velmora::telegram {

// A uniform random number in [0, 1): the jitter of retry times. Tests fix it.
using RandomSource = std::function<double()>;
RandomSource defaultRandomSource();

// Everything the bot sends goes through here: alerts raised in the middle of a sale must neither
// slow it nor be lost to a short outage. Messages wait in an in-memory priority queue mirrored
// into the Telegram database, go out three at a time, are retried with growing, jittered waits,
// and end in the dead letters after four failures. Everything runs on the terminal loop.
class TelegramOutbox {
 public:
  static constexpr std::size_t kCapacity = 200;
  static constexpr std::size_t kDeadLettersKept = 50;
  static constexpr int kMaxAttempts = 4;
  static constexpr runtime::Millis kBackoffBaseMs = 3'000;
  static constexpr runtime::Millis kBackoffCeilingMs = 120'000;
  static constexpr double kJitterShare = 0.3;
  static constexpr std::size_t kSendsPerDrain = 3;
  static constexpr runtime::Millis kDrainSpacingMs = 500;
  static constexpr runtime::Millis kRetrySlackMs = 100;
  static constexpr runtime::Millis kRestoreAgeLimitMs = 86'400'000;
  // Telegram's own "retry after" is honoured up to this wait; a longer one gives the message up.
  static constexpr std::int64_t kLongestTelegramWaitSeconds = 300;

  // `store` may be null (nothing persisted). The sender, the store and the loop must outlive the
  // outbox.
  TelegramOutbox(runtime::EventLoop& loop, MessageSender& sender, OutboxStore* store,
                 RandomSource random = defaultRandomSource());
  ~TelegramOutbox();
  TelegramOutbox(const TelegramOutbox&) = delete;
  TelegramOutbox& operator=(const TelegramOutbox&) = delete;

  // Queues a message and returns at once (its record is written later, off the loop). False when
  // refused: a message with the same dedupe key is waiting or being sent, or the queue is full of
  // messages at least as urgent.
  bool enqueueMessage(const AlertPayload& payload, const BotConnection& connection);
  void scheduleDrain();
  void drainOutbox();
  // Reloads the persisted records (younger than a day) to send with the current token; `done`
  // gets how many came back.
  void restoreOutbox(const BotConnection& connection, std::function<void(std::size_t)> done = {});
  void requeueDeadLetters(const BotConnection& connection);
  // Bot shutdown: the queue empties in memory, its records stay for the next restore.
  void clearQueue();
  // The network came back.
  void onNetworkOnline();

  OutboxStats getOutboxStats() const;
  std::vector<DeadLetter> getDeadLetters() const;
  const std::vector<QueueItem>& queue() const { return queue_; }

 private:
  using Settled = std::function<void()>;

  QueueItem* find(const std::string& id);
  void removeFromQueue(const std::string& id);
  std::string newId(std::string_view prefix) const;
  runtime::Millis backoff(int attempts) const;
  void sendOne(const QueueItem& item, Settled settled);
  void onSent(const QueueItem& sent, std::uint64_t generation, const SendResult& result,
              bool persistRetry);
  void giveUp(const QueueItem& item, const std::string& error);
  void persist(const QueueItem& item);
  void armRetryTimer(runtime::Millis delay);
  void cancelTimers();

  runtime::EventLoop& loop_;
  MessageSender& sender_;
  OutboxStore* store_;
  RandomSource random_;

  std::vector<QueueItem> queue_;
  std::set<std::string> inFlight_;
  std::deque<DeadLetter> deadLetters_;
  std::size_t successCount_ = 0;
  std::size_t failCount_ = 0;
  std::optional<runtime::Millis> lastSentAt_;
  std::optional<std::string> lastErrorSummary_;
  bool drainScheduled_ = false;
  runtime::Millis lastDrainStart_ = 0;
  std::optional<runtime::EventLoop::TimerId> drainTimer_;
  std::optional<runtime::EventLoop::TimerId> retryTimer_;
  // Moves on at every clearQueue, so sends still out from before never touch the new queue's
  // in-flight set.
  std::uint64_t generation_ = 0;
  std::shared_ptr<int> alive_ = std::make_shared<int>(0);
};

}  // namespace velmora::telegram
