#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "terminal/runtime/clock.hpp"
#include "terminal/runtime/json.hpp"

namespace velmora::telegram {

// One button under a message.
struct InlineButton {
  std::string text{};
  std::optional<std::string> callbackData{};
  std::optional<std::string> url{};
};
using InlineKeyboard = std::vector<std::vector<InlineButton>>;

// The `reply_markup` text Telegram expects: {"inline_keyboard":[[{"text","callback_data","url"}]]}
// with absent fields left out. Nothing for an absent or empty keyboard.
std::optional<std::string> replyMarkupText(const InlineKeyboard& keyboard);

struct SendMessageRequest {
  std::string botToken{};
  std::string chatId{};
  std::string text{};
  std::string parseMode = "HTML";
  bool disableWebPagePreview = true;
  bool disableNotification = false;
  InlineKeyboard inlineKeyboard{};
};

struct SendPhotoRequest {
  std::string botToken{};
  std::string chatId{};
  std::string photoBase64;
  std::string mimeType = "image/png";
  std::optional<std::string> caption{};
  std::string parseMode = "HTML";
  InlineKeyboard inlineKeyboard{};
};

struct SendDocumentRequest {
  std::string botToken{};
  std::string chatId{};
  std::string documentBase64;
  std::string filename{};
  std::string mimeType = "application/octet-stream";
  std::optional<std::string> caption{};
  std::string parseMode = "HTML";
};

// sendAnimation and sendVideo; an absent type takes the operation's own default.
struct SendMediaRequest {
  std::string botToken{};
  std::string chatId{};
  std::string mediaBase64;
  std::optional<std::string> mimeType{};
  std::optional<std::string> caption{};
};

struct AnswerCallbackRequest {
  std::string botToken{};
  std::string callbackQueryId{};
  std::optional<std::string> text{};
  bool showAlert = false;
};

struct GetUpdatesRequest {
  std::string botToken{};
  std::int64_t offset = 0;
  int timeout = 0;
  int limit = 100;
};

// One request as it went: `data` is the parsed body when ok, else an empty object. A 429 answer
// carries Telegram's own wait in `retryAfterSeconds`.
struct RawResult {
  bool ok = false;
  long status = 0;
  Json data = Json::object();
  runtime::Millis durationMs = 0;
  std::optional<std::string> error{};
  std::optional<std::int64_t> retryAfterSeconds;
};

struct SendResult {
  bool ok = false;
  std::optional<std::int64_t> messageId;
  runtime::Millis durationMs = 0;
  std::optional<std::string> error{};
  long httpStatus = 0;
  std::optional<std::int64_t> retryAfterSeconds;
};

struct ConnectionTestResult {
  bool ok = false;
  std::optional<std::string> botUsername{};
  std::optional<std::string> error{};
  runtime::Millis durationMs = 0;
};

struct ChatDiscoveryResult {
  bool ok = false;
  std::optional<std::string> chatId{};
  std::optional<std::string> chatTitle{};
  std::optional<std::string> error{};
};

struct UpdatesResult {
  bool ok = false;
  std::vector<Json> result{};
  std::optional<std::string> error{};
};

// The records as the screens and the bot read them, absent fields left out.
void to_json(Json& j, const SendResult& r);
void to_json(Json& j, const ConnectionTestResult& r);
void to_json(Json& j, const ChatDiscoveryResult& r);
void to_json(Json& j, const UpdatesResult& r);

}  // namespace velmora::telegram
