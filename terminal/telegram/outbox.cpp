/*
 * Runs the outgoing Telegram queue on the event loop. enqueueMessage deduplicates, may evict a
 * less urgent waiting item, writes the record, and asks for a drain. Drains are spaced at least
 * 500 ms apart: each sorts the queue and sends up to three due items through the MessageSender,
 * and when the whole batch has settled it starts the next drain. onSent then deletes, reschedules
 * or dead-letters each item. Every loop callback holds a weak copy of alive_, so after destruction
 * it does nothing. generation_ separates sends started before clearQueue from those started after
 * it.
 */
#include "terminal/telegram/outbox.hpp"

#include <algorithm>
#include <cmath>
#include <exception>
#include <random>

#include "terminal/runtime/ids.hpp"
#include "terminal/runtime/moments.hpp"
#include "terminal/telegram/text_helpers.hpp"

namespace velmora::telegram {
namespace {

// Dead letters keep no message text, so a requeued letter is sent as this prefix followed by its
// alert type.
constexpr std::string_view kRetryTextPrefix = "🔄 [Retry] Alert type: ";
// Longest error text kept in a dead letter, as measured by cutText.
constexpr std::size_t kDeadLetterErrorUnits = 200;

// Six random base-36 characters from the kernel's generator: ids stay unique even when a test
// fixes the jitter source.
std::string randomBase36() {
  static constexpr char kDigits[] = "0123456789abcdefghijklmnopqrstuvwxyz";
  // Only the six lowest base-36 digits of the value are used, taken least significant first,
  // giving 36^6 (about 2.2 billion) suffixes.
  std::uint64_t value = std::stoull(runtime::randomHex(16), nullptr, 16);
  std::string out;
  for (int i = 0; i < 6; ++i) {
    out += kDigits[value % 36];
    value /= 36;
  }
  return out;
}

}  // namespace

RandomSource defaultRandomSource() {
  // The engine sits behind a shared_ptr, so every copy of the returned function draws from one
  // sequence and no copy replays another's numbers.
  auto engine = std::make_shared<std::mt19937_64>(std::random_device{}());
  return [engine] { return std::uniform_real_distribution<double>(0.0, 1.0)(*engine); };
}

TelegramOutbox::TelegramOutbox(runtime::EventLoop& loop, MessageSender& sender, OutboxStore* store,
                               RandomSource random)
    : loop_(loop), sender_(sender), store_(store), random_(std::move(random)) {
  // An explicitly empty function is replaced as well, so backoff can always call random_.
  if (!random_) random_ = defaultRandomSource();
}

TelegramOutbox::~TelegramOutbox() {
  // Cancels the pending timers; any callback that was already queued finds alive_ expired and
  // returns.
  cancelTimers();
}

std::string TelegramOutbox::newId(std::string_view prefix) const {
  // Example: with a prefix of "q_" at loop time 5000, this gives "q_5000_" followed by six base-36
  // characters.
  return std::string(prefix) + std::to_string(loop_.now()) + "_" + randomBase36();
}

QueueItem* TelegramOutbox::find(const std::string& id) {
  const auto it =
      std::find_if(queue_.begin(), queue_.end(), [&](const QueueItem& q) { return q.id == id; });
  return it == queue_.end() ? nullptr : &*it;
}

void TelegramOutbox::removeFromQueue(const std::string& id) {
  std::erase_if(queue_, [&](const QueueItem& q) { return q.id == id; });
}

void TelegramOutbox::persist(const QueueItem& item) {
  // With no store, the item lives only in memory and is lost at shutdown.
  if (store_) store_->putRecord(outboxRecord(item));
}

bool TelegramOutbox::enqueueMessage(const AlertPayload& payload, const BotConnection& connection) {
  // The duplicate check comes first: a refused message must leave the queue as it was, so it
  // may not evict anything.
  const bool duplicate = std::any_of(queue_.begin(), queue_.end(), [&](const QueueItem& q) {
    // The check covers every queue entry, including items being sent, so a repeated alert is
    // refused until the first one leaves the queue.
    return q.payload.dedupeKey == payload.dedupeKey;
  });
  if (duplicate) return false;

  if (queue_.size() >= kCapacity) {
    // Only a waiting item can make room: one being sent is gone from the queue moments later
    // anyway.
    auto worst = queue_.end();
    for (auto it = queue_.begin(); it != queue_.end(); ++it) {
      if (inFlight_.count(it->id)) continue;
      // The highest rank is the least urgent, since drains send the lowest ranks first. On ties
      // the first item in the vector's current order is kept as the candidate.
      if (worst == queue_.end() ||
          priorityRank(it->payload.priority) > priorityRank(worst->payload.priority)) {
        worst = it;
      }
    }
    // The newcomer must be strictly more urgent. Example: in a full queue whose least urgent
    // waiting item has rank 2, a rank-2 message is refused and a rank-1 message evicts it.
    if (worst == queue_.end() ||
        priorityRank(payload.priority) >= priorityRank(worst->payload.priority)) {
      return false;
    }
    // Its record stays and comes back at the next restore while still young enough.
    queue_.erase(worst);
  }

  const runtime::Millis now = loop_.now();
  QueueItem item;
  item.id = newId("q_");
  item.payload = payload;
  item.config = connection;
  // Due at once, so the drain scheduled below picks it up.
  item.nextRetryAt = now;
  item.enqueuedAt = now;
  queue_.push_back(item);
  persist(item);
  scheduleDrain();
  return true;
}

void TelegramOutbox::scheduleDrain() {
  // Repeated calls share one pending drain timer.
  if (drainScheduled_) return;
  drainScheduled_ = true;
  // Example: if the last drain started at 1'000, a call at 1'200 waits 300 ms and a call at 1'700
  // waits 0.
  const runtime::Millis delay =
      std::max<runtime::Millis>(0, kDrainSpacingMs - (loop_.now() - lastDrainStart_));
  std::weak_ptr<int> alive = alive_;
  drainTimer_ = loop_.setTimeout(delay, [this, alive] {
    if (alive.expired()) return;
    drainTimer_.reset();
    drainOutbox();
  });
}

void TelegramOutbox::armRetryTimer(runtime::Millis delay) {
  // Only one retry timer exists, and arming again replaces the earlier one.
  if (retryTimer_) loop_.clearTimer(*retryTimer_);
  std::weak_ptr<int> alive = alive_;
  retryTimer_ = loop_.setTimeout(delay, [this, alive] {
    if (alive.expired()) return;
    retryTimer_.reset();
    scheduleDrain();
  });
}

void TelegramOutbox::cancelTimers() {
  if (drainTimer_) loop_.clearTimer(*drainTimer_);
  if (retryTimer_) loop_.clearTimer(*retryTimer_);
  drainTimer_.reset();
  retryTimer_.reset();
}

void TelegramOutbox::drainOutbox() {
  // A direct call also clears any pending drain timer, so the same work does not run twice.
  drainScheduled_ = false;
  if (drainTimer_) {
    loop_.clearTimer(*drainTimer_);
    drainTimer_.reset();
  }
  const runtime::Millis now = loop_.now();
  lastDrainStart_ = now;

  // Lower ranks go first and older items lead within a rank; the stable sort keeps vector order
  // for equal enqueue times.
  std::stable_sort(queue_.begin(), queue_.end(), [](const QueueItem& a, const QueueItem& b) {
    const int ra = priorityRank(a.payload.priority);
    const int rb = priorityRank(b.payload.priority);
    return ra != rb ? ra < rb : a.enqueuedAt < b.enqueuedAt;
  });

  const auto waiting = [this](const QueueItem& q) { return !q.isDead && !inFlight_.count(q.id); };
  std::vector<QueueItem> batch;
  for (const auto& item : queue_) {
    // The batch holds copies, so each send and its result see the item as it was when the send
    // started.
    if (batch.size() == kSendsPerDrain) break;
    if (waiting(item) && now >= item.nextRetryAt) batch.push_back(item);
  }

  if (batch.empty()) {
    std::optional<runtime::Millis> earliest;
    for (const auto& item : queue_) {
      if (waiting(item) && (!earliest || item.nextRetryAt < *earliest)) earliest = item.nextRetryAt;
    }
    // Example: with the earliest waiting item due at 10'000 and now at 7'000, the timer fires
    // after 3'100 ms. If nothing is waiting, no timer is armed and the outbox stays idle until the
    // next enqueue, restore, requeue or network event.
    if (earliest) armRetryTimer(std::max<runtime::Millis>(0, *earliest - now) + kRetrySlackMs);
    return;
  }

  // The counter is shared by every settle callback of this batch, so only the last one to finish
  // decides whether another drain is needed.
  auto remaining = std::make_shared<std::size_t>(batch.size());
  std::weak_ptr<int> alive = alive_;
  const Settled settled = [this, alive, remaining, waiting] {
    if (alive.expired() || --*remaining > 0) return;
    if (std::any_of(queue_.begin(), queue_.end(), waiting)) scheduleDrain();
  };
  for (const auto& item : batch) sendOne(item, settled);
}

void TelegramOutbox::sendOne(const QueueItem& item, Settled settled) {
  // The item is marked before the send starts, so a drain that runs meanwhile skips it.
  inFlight_.insert(item.id);
  SendMessageRequest request;
  request.botToken = item.config.botToken;
  request.chatId = item.config.chatId;
  request.text = item.payload.text;
  request.parseMode = "HTML";
  request.disableWebPagePreview = true;
  if (item.payload.inlineKeyboard) request.inlineKeyboard = *item.payload.inlineKeyboard;

  const std::uint64_t generation = generation_;
  std::weak_ptr<int> alive = alive_;
  // A synchronous throw from the sender counts as a failed attempt. It is settled at once, and its
  // new retry time is not written to the store.
  try {
    sender_.sendMessage(std::move(request),
                        [this, alive, item, generation, settled](SendResult result) {
                          if (alive.expired()) return;
                          onSent(item, generation, result, true);
                          settled();
                        });
  } catch (const std::exception& e) {
    SendResult failed;
    failed.error = sanitizeError(e);
    onSent(item, generation, failed, false);
    settled();
  }
}

runtime::Millis TelegramOutbox::backoff(int attempts) const {
  // Clamping the exponent keeps pow finite. With four attempts at most, only exponents 1 to 3
  // occur in practice.
  const int exponent = std::clamp(attempts, 0, 20);
  const double base =
      std::min<double>(static_cast<double>(kBackoffBaseMs) * std::pow(2.0, exponent),
                       static_cast<double>(kBackoffCeilingMs));
  // Example: attempts 1 gives a base of 6'000; a draw of 0.75 adds (0.25 × 2 × 0.3 × 6'000) = 900,
  // so the item is due at now + 6'900. The floor below keeps every wait at 3'000 ms or more.
  const double jitter = (random_() - 0.5) * 2.0 * kJitterShare * base;
  const auto wait = static_cast<runtime::Millis>(std::floor(base + jitter));
  return loop_.now() + std::max<runtime::Millis>(kBackoffBaseMs, wait);
}

void TelegramOutbox::onSent(const QueueItem& sent, std::uint64_t generation,
                            const SendResult& result, bool persistRetry) {
  const runtime::Millis now = loop_.now();
  if (result.ok) {
    ++successCount_;
    lastSentAt_ = now;
    removeFromQueue(sent.id);
    if (store_) store_->deleteRecord(sent.id);
  } else {
    // The queue's own copy when it is still there (its attempts are the current ones).
    QueueItem* queued = find(sent.id);
    QueueItem item = queued ? *queued : sent;
    ++item.attempts;
    const std::string error = result.error.value_or("");
    const bool waitTooLong =
        result.retryAfterSeconds && *result.retryAfterSeconds > kLongestTelegramWaitSeconds;
    // The first three failures are retried and the fourth gives up. A Telegram wait longer than
    // 300 s gives up immediately.
    if (item.attempts >= kMaxAttempts || waitTooLong) {
      removeFromQueue(item.id);
      giveUp(item, error.empty() ? "Max retries exceeded" : error);
    } else {
      item.nextRetryAt = backoff(item.attempts);
      if (result.retryAfterSeconds && *result.retryAfterSeconds > 0) {
        // Telegram's wait wins when it is longer. Example: a backoff due at now + 6'900 with a
        // retry after 30 s becomes now + 30'000.
        item.nextRetryAt = std::max(item.nextRetryAt, now + *result.retryAfterSeconds * 1000);
      }
      // An item that has left the queue is not put back, but with persistRetry its record is still
      // rewritten, so the next restore sees the new attempt count.
      if (queued) *queued = item;
      if (persistRetry) persist(item);
    }
    // Runs for every failure, including one given up just above, so the sanitised text replaces
    // the summary that giveUp wrote.
    lastErrorSummary_ = sanitizeError(error.empty() ? std::string("Send failed") : error);
  }
  if (generation == generation_) inFlight_.erase(sent.id);
}

void TelegramOutbox::giveUp(const QueueItem& item, const std::string& error) {
  ++failCount_;
  lastErrorSummary_ = cutText(error, kErrorSummaryLength);
  DeadLetter letter;
  letter.id = item.id;
  letter.alertType = item.payload.type;
  letter.priority = item.payload.priority;
  letter.dedupeKey = item.payload.dedupeKey;
  letter.occurredAt = item.payload.occurredAt;
  letter.finalAttemptAt = loop_.now();
  letter.totalAttempts = item.attempts;
  letter.lastError = cutText(error, kDeadLetterErrorUnits);
  deadLetters_.push_back(letter);
  while (deadLetters_.size() > kDeadLettersKept) deadLetters_.pop_front();
  if (store_) {
    // The message moves from the outbox records to the dead-letter records in the store.
    store_->putDeadLetter(Json(letter));
    store_->deleteRecord(item.id);
  }
}

void TelegramOutbox::restoreOutbox(const BotConnection& connection,
                                   std::function<void(std::size_t)> done) {
  if (!store_) {
    // Even without a store, done is called later through the loop rather than from inside this
    // call.
    if (done) loop_.post([done] { done(0); });
    return;
  }
  std::weak_ptr<int> alive = alive_;
  store_->readRecords([this, alive, connection, done](std::vector<Json> records) {
    if (alive.expired()) return;
    const runtime::Millis now = loop_.now();
    std::size_t restored = 0;
    for (const auto& record : records) {
      // Each record is rebuilt with the current token. Records that cannot be read, and ids
      // already in the queue, are skipped.
      auto item = queueItemFromRecord(record, connection.botToken);
      if (!item || find(item->id)) continue;
      // Once the queue is full, the remaining records are neither loaded nor deleted.
      if (queue_.size() >= kCapacity) break;
      // Example: an item enqueued at 0 is deleted at 86'400'001 and kept at 86'400'000.
      if (now - item->enqueuedAt > kRestoreAgeLimitMs) {
        store_->deleteRecord(item->id);
        continue;
      }
      queue_.push_back(std::move(*item));
      ++restored;
    }
    if (restored > 0) scheduleDrain();
    if (done) done(restored);
  });
}

void TelegramOutbox::requeueDeadLetters(const BotConnection& connection) {
  std::deque<DeadLetter> letters;
  letters.swap(deadLetters_);
  const runtime::Millis now = loop_.now();
  for (const auto& letter : letters) {
    if (queue_.size() >= kCapacity) break;  // the rest stay in the dlq store only
    QueueItem item;
    item.id = newId("dlq_retry_");
    item.payload.type = letter.alertType;
    item.payload.priority = letter.priority;
    // The suffix keeps the copy from matching the original key, so a fresh alert with that key is
    // not refused as a duplicate. Requeued items are not written to the store.
    item.payload.dedupeKey = letter.dedupeKey + "_retry_" + std::to_string(now);
    item.payload.occurredAt = letter.occurredAt;
    item.payload.text = std::string(kRetryTextPrefix) + letter.alertType;
    item.config = connection;
    item.nextRetryAt = now;
    item.enqueuedAt = now;
    queue_.push_back(std::move(item));
  }
  // A drain is scheduled whenever the queue holds anything, even if no letter was requeued.
  if (!queue_.empty()) scheduleDrain();
}

void TelegramOutbox::clearQueue() {
  queue_.clear();
  inFlight_.clear();
  // Reset together with the timers, so the next scheduleDrain arms a fresh timer instead of
  // waiting on a cancelled one.
  drainScheduled_ = false;
  cancelTimers();
  ++generation_;
}

void TelegramOutbox::onNetworkOnline() {
  // The drain still sends only items that are due; the others just rearm the retry timer.
  if (!queue_.empty()) scheduleDrain();
}

OutboxStats TelegramOutbox::getOutboxStats() const {
  OutboxStats stats;
  stats.queueLength = queue_.size();
  stats.deadLetterCount = deadLetters_.size();
  stats.processingCount = inFlight_.size();
  stats.successCount = successCount_;
  stats.failCount = failCount_;
  // Reported as ISO UTC text, not as loop milliseconds.
  if (lastSentAt_) stats.lastSentAt = runtime::toIsoUtc(*lastSentAt_);
  stats.lastErrorSummary = lastErrorSummary_;
  return stats;
}

std::vector<DeadLetter> TelegramOutbox::getDeadLetters() const {
  // Oldest first, as the deque holds them.
  return {deadLetters_.begin(), deadLetters_.end()};
}

}  // namespace velmora::telegram
