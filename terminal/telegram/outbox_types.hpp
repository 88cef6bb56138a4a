#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

#include "terminal/runtime/clock.hpp"
#include "terminal/runtime/json.hpp"
#include "terminal/telegram/client_types.hpp"

namespace velmora::telegram {

// One outgoing message with what the queue needs to order and deduplicate it.
struct AlertPayload {
  std::string type;
  std::string priority;  // "critical", "high", "normal" or "low"
  std::string dedupeKey;
  std::string occurredAt;  // ISO 8601
  std::string text;        // HTML
  std::optional<InlineKeyboard> inlineKeyboard;
};

// Where a message goes. The token is needed to send and is never written to disk.
struct BotConnection {
  std::string botToken;
  std::string chatId;
};

struct QueueItem {
  std::string id;
  AlertPayload payload;
  BotConnection config;
  int attempts = 0;  // failed attempts so far
  runtime::Millis nextRetryAt = 0;
  runtime::Millis enqueuedAt = 0;
  bool isDead = false;
};

// A message given up on. Its text is not kept.
struct DeadLetter {
  std::string id;
  std::string alertType;
  std::string priority;
  std::string dedupeKey;
  std::string occurredAt;
  runtime::Millis finalAttemptAt = 0;
  int totalAttempts = 0;
  std::string lastError;
};

struct OutboxStats {
  std::size_t queueLength = 0;
  std::size_t deadLetterCount = 0;
  std::size_t processingCount = 0;
  std::size_t successCount = 0;
  std::size_t failCount = 0;
  std::optional<std::string> lastSentAt;  // ISO text
  std::optional<std::string> lastErrorSummary;
};

// "critical" 0, "high" 1, "normal" 2, "low" 3, anything else 99: lower goes first.
int priorityRank(std::string_view priority);

// The payload as stored and read back: buttons as text / callbackData / url, absent fields left
// out.
void to_json(Json& j, const AlertPayload& payload);
// Missing or mistyped fields read as empty; throws nothing.
AlertPayload payloadFromJson(const Json& j);

// The `outbox` record: id, payload, chatId, attempts, nextRetryAt, enqueuedAt (epoch ms). The bot
// token is left out.
Json outboxRecord(const QueueItem& item);
// A stored record back as a queue item sending with `botToken`; nothing when the record lacks an
// id or its times.
std::optional<QueueItem> queueItemFromRecord(const Json& record, const std::string& botToken);

void to_json(Json& j, const DeadLetter& letter);
void to_json(Json& j, const OutboxStats& stats);

}  // namespace velmora::telegram
