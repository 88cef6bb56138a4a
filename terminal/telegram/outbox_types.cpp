/*
 * Converts the outbox types to and from the JSON kept in the database. Writers emit every field
 * they hold. Readers accept missing or mistyped fields, reading them as empty strings or absent
 * options, and queueItemFromRecord rejects only records without an id or a readable time. The bot
 * token is never part of a record; it is joined back in when a record is read.
 */
#include "terminal/telegram/outbox_types.hpp"

#include "terminal/runtime/moments.hpp"

namespace velmora::telegram {
namespace {

std::string textOf(const Json& j, const char* key) {
  const auto it = j.find(key);
  // A missing key or a non-string value gives an empty string.
  return it != j.end() && it->is_string() ? it->get<std::string>() : std::string();
}

std::optional<std::string> optionalTextOf(const Json& j, const char* key) {
  const auto it = j.find(key);
  // Unlike textOf, this keeps absent apart from an empty string.
  if (it == j.end() || !it->is_string()) return std::nullopt;
  return it->get<std::string>();
}

Json keyboardJson(const InlineKeyboard& keyboard) {
  Json rows = Json::array();
  for (const auto& row : keyboard) {
    Json buttons = Json::array();
    for (const auto& b : row) {
      Json button = {{"text", b.text}};
      // Optional button fields are written only when set, so a reader sees them as absent rather
      // than as empty text.
      if (b.callbackData) button["callbackData"] = *b.callbackData;
      if (b.url) button["url"] = *b.url;
      buttons.push_back(std::move(button));
    }
    rows.push_back(std::move(buttons));
  }
  return rows;
}

InlineKeyboard keyboardFromJson(const Json& rows) {
  InlineKeyboard keyboard;
  for (const auto& row : rows) {
    // Rows that are not arrays and buttons that are not objects are skipped; a row whose buttons
    // are all skipped is still kept, as an empty row.
    if (!row.is_array()) continue;
    std::vector<InlineButton> buttons;
    for (const auto& b : row) {
      if (!b.is_object()) continue;
      buttons.push_back(InlineButton{textOf(b, "text"), optionalTextOf(b, "callbackData"),
                                     optionalTextOf(b, "url")});
    }
    keyboard.push_back(std::move(buttons));
  }
  return keyboard;
}

std::optional<runtime::Millis> momentOf(const Json& j, const char* key) {
  const auto it = j.find(key);
  if (it == j.end()) return std::nullopt;
  return runtime::parseMoment(*it);
}

}  // namespace

int priorityRank(std::string_view priority) {
  if (priority == "critical") return 0;
  if (priority == "high") return 1;
  if (priority == "normal") return 2;
  if (priority == "low") return 3;
  // Unknown or empty priorities rank 99, behind every named one; for example, "urgent" sorts after
  // "low".
  return 99;
}

void to_json(Json& j, const AlertPayload& p) {
  j = {{"type", p.type},
       {"priority", p.priority},
       {"dedupeKey", p.dedupeKey},
       {"occurredAt", p.occurredAt},
       {"text", p.text}};
  if (p.inlineKeyboard) j["inlineKeyboard"] = keyboardJson(*p.inlineKeyboard);
}

AlertPayload payloadFromJson(const Json& j) {
  AlertPayload p;
  // A non-object gives an all-empty payload rather than throwing.
  if (!j.is_object()) return p;
  p.type = textOf(j, "type");
  p.priority = textOf(j, "priority");
  p.dedupeKey = textOf(j, "dedupeKey");
  p.occurredAt = textOf(j, "occurredAt");
  p.text = textOf(j, "text");
  if (const auto it = j.find("inlineKeyboard"); it != j.end() && it->is_array()) {
    p.inlineKeyboard = keyboardFromJson(*it);
  }
  return p;
}

Json outboxRecord(const QueueItem& item) {
  // Times and attempts are stored as numbers, and the token in config is left out.
  return Json{{"id", item.id},
              {"payload", item.payload},
              {"chatId", item.config.chatId},
              {"attempts", item.attempts},
              {"nextRetryAt", item.nextRetryAt},
              {"enqueuedAt", item.enqueuedAt}};
}

std::optional<QueueItem> queueItemFromRecord(const Json& record, const std::string& botToken) {
  if (!record.is_object()) return std::nullopt;
  QueueItem item;
  item.id = textOf(record, "id");
  const auto enqueuedAt = momentOf(record, "enqueuedAt");
  const auto nextRetryAt = momentOf(record, "nextRetryAt");
  // A record with an empty id or an unreadable time is dropped; for example, one without
  // nextRetryAt is not treated as due at once.
  if (item.id.empty() || !enqueuedAt || !nextRetryAt) return std::nullopt;
  // A payload that is present but not an object still reaches payloadFromJson, which reads it as
  // empty.
  item.payload = payloadFromJson(record.value("payload", Json::object()));
  item.config = BotConnection{botToken, textOf(record, "chatId")};
  // A missing or non-integer count leaves attempts at 0.
  if (const auto it = record.find("attempts"); it != record.end() && it->is_number_integer()) {
    item.attempts = it->get<int>();
  }
  item.enqueuedAt = *enqueuedAt;
  item.nextRetryAt = *nextRetryAt;
  return item;
}

void to_json(Json& j, const DeadLetter& d) {
  j = {{"id", d.id},
       {"alertType", d.alertType},
       {"priority", d.priority},
       {"dedupeKey", d.dedupeKey},
       {"occurredAt", d.occurredAt},
       {"finalAttemptAt", d.finalAttemptAt},
       {"totalAttempts", d.totalAttempts},
       {"lastError", d.lastError}};
}

void to_json(Json& j, const OutboxStats& s) {
  j = {{"queueLength", s.queueLength},
       {"deadLetterCount", s.deadLetterCount},
       {"processingCount", s.processingCount},
       {"successCount", s.successCount},
       {"failCount", s.failCount},
       {"lastSentAt", s.lastSentAt ? Json(*s.lastSentAt) : Json(nullptr)},
       {"lastErrorSummary", s.lastErrorSummary ? Json(*s.lastErrorSummary) : Json(nullptr)}};
}

}  // namespace velmora::telegram
