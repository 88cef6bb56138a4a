/*
 * Serialises the Telegram client records and inline keyboards into Json. Fields that are always
 * set are written directly, and optional fields are added only when they hold a value, so readers
 * never see null entries.
 */
#include "terminal/telegram/client_types.hpp"

namespace velmora::telegram {
namespace {

// Leaves the key out when the optional is empty, rather than writing null.
template <class T>
void putIf(Json& j, const char* key, const std::optional<T>& value) {
  if (value) j[key] = *value;
}

}  // namespace

std::optional<std::string> replyMarkupText(const InlineKeyboard& keyboard) {
  if (keyboard.empty()) return std::nullopt;
  Json rows = Json::array();
  for (const auto& row : keyboard) {
    Json buttons = Json::array();
    for (const auto& button : row) {
      Json b = {{"text", button.text}};
      putIf(b, "callback_data", button.callbackData);
      putIf(b, "url", button.url);
      buttons.push_back(std::move(b));
    }
    rows.push_back(std::move(buttons));
  }
  // The keyboard is sent as a serialised string, not as a nested object, because it travels as one
  // request field.
  return Json{{"inline_keyboard", std::move(rows)}}.dump();
}

// ok, durationMs and httpStatus are always present, even on failure.
void to_json(Json& j, const SendResult& r) {
  j = {{"ok", r.ok}, {"durationMs", r.durationMs}, {"httpStatus", r.httpStatus}};
  putIf(j, "messageId", r.messageId);
  putIf(j, "error", r.error);
}

void to_json(Json& j, const ConnectionTestResult& r) {
  j = {{"ok", r.ok}, {"durationMs", r.durationMs}};
  putIf(j, "botUsername", r.botUsername);
  putIf(j, "error", r.error);
}

void to_json(Json& j, const ChatDiscoveryResult& r) {
  j = {{"ok", r.ok}};
  putIf(j, "chatId", r.chatId);
  putIf(j, "chatTitle", r.chatTitle);
  putIf(j, "error", r.error);
}

void to_json(Json& j, const UpdatesResult& r) {
  j = {{"ok", r.ok}, {"result", r.result}};
  putIf(j, "error", r.error);
}

}  // namespace velmora::telegram
