/*
 * Talks to the Telegram Bot API through an HttpTransport. Each call builds a request whose URL
 * carries the percent-encoded token, runs transport.perform off the event loop, and hands the
 * reply to its callback only while the client is still alive. interpretApiResponse turns replies
 * into RawResult, which each call then shapes into its own result type. Transport errors have the
 * token removed, both raw and encoded, before they are passed on. sendMessage consults and feeds
 * the circuit breaker; testConnection chains getMe and a confirming sendMessage, and
 * discoverChatId reads one batch of updates to find a writable chat.
 */
#include "terminal/telegram/telegram_client.hpp"

#include <utility>

#include "terminal/telegram/redaction.hpp"
#include "terminal/telegram/text_helpers.hpp"
#include "terminal/telegram/utf8_text.hpp"

namespace velmora::telegram {
namespace {

constexpr std::string_view kJsonTimeoutText = "Request timeout";
constexpr std::string_view kJsonFailureText = "Telegram API error";
constexpr std::string_view kPollTimeoutText = "Poll timeout";
constexpr std::string_view kPollFailureText = "getUpdates error";
constexpr std::string_view kNotJsonText = "Response is not valid JSON";
constexpr std::string_view kInvalidTokenText = "Token invalide ou bot inaccessible";
constexpr std::string_view kInvalidChatText = "Chat ID invalide ou bot non autorisé";
constexpr std::string_view kConnectionConfirmedText =
    "✅ <b>velmora POS</b> — Connexion Telegram confirmée.";

// The token is a path segment of every address: anything but unreserved characters and ":" is
// percent-encoded, so a pasted token can never change which path or query is asked for.
std::string encodePathSegment(std::string_view text) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  std::string out;
  for (const char ch : text) {
    const auto c = static_cast<unsigned char>(ch);
    // Unreserved characters and ':' stay as they are; for example, "12:ab/c" becomes "12:ab%2Fc",
    // so a slash or '?' in the token stays inside the segment.
    const bool keep = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') ||
                      c == '-' || c == '.' || c == '_' || c == '~' || c == ':';
    if (keep) {
      out += ch;
    } else {
      out += '%';
      // High nibble first, then low: a space (0x20) becomes "%20".
      out += kHex[c >> 4];
      out += kHex[c & 0xF];
    }
  }
  return out;
}

void replaceAll(std::string& text, const std::string& what, std::string_view with) {
  // An empty token must not match, since find would report it at every position.
  if (what.empty()) return;
  for (auto pos = text.find(what); pos != std::string::npos;
       pos = text.find(what, pos + with.size())) {
    text.replace(pos, what.size(), with);
  }
}

std::optional<std::string> descriptionOf(const Json& body) {
  if (body.is_object()) {
    const auto it = body.find("description");
    if (it != body.end() && it->is_string()) {
      // The error description is shortened by cutText to kErrorDescriptionUnits.
      return cutText(it->get<std::string>(), kErrorDescriptionUnits);
    }
  }
  return std::nullopt;
}

std::optional<std::int64_t> retryAfterOf(const Json& body) {
  if (!body.is_object()) return std::nullopt;
  const auto params = body.find("parameters");
  if (params == body.end() || !params->is_object()) return std::nullopt;
  const auto retry = params->find("retry_after");
  if (retry == params->end() || !retry->is_number()) return std::nullopt;
  // Any JSON number is accepted; a fractional one is converted to int64_t.
  return retry->get<std::int64_t>();
}

std::optional<Json> parseBody(const std::string& body) {
  // A non-throwing parse: a malformed body comes back discarded and reads as nothing.
  Json parsed = Json::parse(body, nullptr, false);
  if (parsed.is_discarded()) return std::nullopt;
  return parsed;
}

std::optional<std::string> textField(const Json& object, const char* key, std::size_t units) {
  const auto it = object.find(key);
  if (it == object.end() || !it->is_string()) return std::nullopt;
  return cutText(it->get<std::string>(), units);
}

// The first update holding a message (or channel post) from a chat of a kind the till can
// write to; button presses and edited messages carry none.
ChatDiscoveryResult firstChat(const std::vector<Json>& updates) {
  for (const auto& update : updates) {
    if (!update.is_object()) continue;
    const Json* message = nullptr;
    // message is looked up before channel_post; an update with neither is skipped.
    for (const char* key : {"message", "channel_post"}) {
      const auto it = update.find(key);
      if (it != update.end() && it->is_object()) {
        message = &*it;
        break;
      }
    }
    if (!message) continue;
    const auto chatIt = message->find("chat");
    if (chatIt == message->end() || !chatIt->is_object()) continue;
    const Json& chat = *chatIt;
    std::string id;
    // Integer ids are kept as decimal text and string ids as they are; any other type leaves id
    // empty, and the update is skipped.
    if (const auto idIt = chat.find("id"); idIt != chat.end()) {
      if (idIt->is_number_integer()) {
        id = std::to_string(idIt->get<std::int64_t>());
      } else if (idIt->is_string()) {
        id = idIt->get<std::string>();
      }
    }
    const auto type = textField(chat, "type", 64).value_or("");
    const bool writable =
        type == "group" || type == "supergroup" || type == "channel" || type == "private";
    if (id.empty() || !writable) continue;
    ChatDiscoveryResult found;
    found.ok = true;
    found.chatId = id;
    found.chatTitle = textField(chat, "title", kChatTitleUnits);
    // Falls back to the username when there is no string title.
    if (!found.chatTitle) found.chatTitle = textField(chat, "username", kChatTitleUnits);
    return found;
  }
  // Reached when no update qualifies, including when the list is empty.
  ChatDiscoveryResult none;
  none.error = std::string(kNoMessageReceivedText);
  return none;
}

}  // namespace

std::string cutText(std::string_view text, std::size_t units) {
  // Invalid UTF-8 is repaired first, so the prefix is always taken from valid text.
  if (isValidUtf8(text)) return std::string(utf16Prefix(text, units));
  const std::string repaired = repairUtf8(text);
  return std::string(utf16Prefix(repaired, units));
}

std::string safeTransportError(const std::string& error, const std::string& botToken) {
  std::string text = error;
  // Both the raw token and its percent-encoded form, as it appears in URLs, become the marker
  // before sanitizeError runs.
  replaceAll(text, botToken, kRedactedMarker);
  replaceAll(text, encodePathSegment(botToken), kRedactedMarker);
  return sanitizeError(text);
}

SendResult sendResultOf(const RawResult& raw) {
  SendResult result;
  result.ok = raw.ok;
  result.durationMs = raw.durationMs;
  result.error = raw.error;
  result.httpStatus = raw.status;
  result.retryAfterSeconds = raw.retryAfterSeconds;
  // messageId is set only for a successful reply whose result object has a numeric message_id.
  if (raw.ok && raw.data.is_object()) {
    const auto res = raw.data.find("result");
    if (res != raw.data.end() && res->is_object()) {
      const auto id = res->find("message_id");
      if (id != res->end() && id->is_number()) result.messageId = id->get<std::int64_t>();
    }
  }
  return result;
}

RawResult interpretApiResponse(const HttpResponse& response, const std::string& botToken,
                               std::string_view timeoutText, std::string_view failureText) {
  RawResult result;
  // With no response there is no status: timeouts get the caller's fixed text, and other failures
  // get the scrubbed transport message.
  if (!response.received) {
    result.error =
        response.timedOut ? std::string(timeoutText) : safeTransportError(response.error, botToken);
    return result;
  }
  const auto body = parseBody(response.body);
  // An unparsable body is reported before the status is recorded, so it too leaves status unset.
  if (!body) {
    result.error = std::string(kNotJsonText);
    return result;
  }
  result.status = response.status;
  // Success needs a 2xx status and an object body whose ok is exactly true; for example, status
  // 200 with {"ok":false} fails with that body's description.
  const bool success = response.status >= 200 && response.status < 300 && body->is_object() &&
                       body->value("ok", Json(false)) == Json(true);
  if (success) {
    result.ok = true;
    result.data = *body;
    return result;
  }
  result.error = descriptionOf(*body).value_or(std::string(failureText));
  // retry_after is kept from any failing body, whatever its status.
  result.retryAfterSeconds = retryAfterOf(*body);
  return result;
}

TelegramClient::TelegramClient(runtime::EventLoop& loop, runtime::Executor& executor,
                               HttpTransport& transport, CircuitBreaker& breaker,
                               TelegramClientOptions options)
    : loop_(loop),
      executor_(executor),
      transport_(transport),
      breaker_(breaker),
      options_(std::move(options)) {
  while (!options_.apiBase.empty() && options_.apiBase.back() == '/') options_.apiBase.pop_back();
}

std::string TelegramClient::methodUrl(const std::string& token, std::string_view method) const {
  std::string url = options_.apiBase;
  url += "/bot";
  url += encodePathSegment(token);
  url += '/';
  url += method;
  return url;
}

void TelegramClient::exchange(HttpRequest request,
                              std::function<void(HttpResponse, runtime::Millis)> done) {
  // The duration runs from here until the reply is handled on the loop, so time spent waiting in
  // queues is counted.
  const runtime::Millis start = loop_.now();
  std::weak_ptr<int> alive = alive_;
  // The off-loop job captures the transport rather than this, so it never touches the client; the
  // transport must outlive any request in flight.
  HttpTransport& transport = transport_;
  runtime::runOffLoop(
      executor_, loop_,
      [&transport, request = std::move(request)]() { return transport.perform(request); },
      [this, alive, start, done = std::move(done)](HttpResponse response) {
        // A client destroyed while the request was in flight drops the reply without touching
        // this.
        if (alive.expired()) return;
        done(std::move(response), loop_.now() - start);
      });
}

// Callbacks queued this way always answer after the calling method has returned, and never once
// the client is gone.
void TelegramClient::later(std::function<void()> task) {
  std::weak_ptr<int> alive = alive_;
  loop_.post([alive, task = std::move(task)] {
    if (!alive.expired()) task();
  });
}

void TelegramClient::recordOutcome(bool ok) {
  if (ok) {
    breaker_.recordSuccess();
  } else {
    breaker_.recordFailure(loop_.now());
  }
}

void TelegramClient::postJson(const std::string& token, std::string_view method, const Json& body,
                              RawCallback done) {
  HttpRequest request;
  request.method = HttpRequest::Method::Post;
  request.url = methodUrl(token, method);
  // The replace handler turns invalid UTF-8 inside strings into U+FFFD instead of throwing during
  // dump.
  request.jsonBody = body.dump(-1, ' ', false, Json::error_handler_t::replace);
  request.timeoutMs = options_.jsonTimeoutMs;
  apiExchange(std::move(request), token, Texts{kJsonTimeoutText, kJsonFailureText},
              std::move(done));
}

void TelegramClient::apiExchange(HttpRequest request, std::string token, Texts texts,
                                 RawCallback done) {
  exchange(std::move(request), [token = std::move(token), texts, done = std::move(done)](
                                   HttpResponse response, runtime::Millis duration) {
    RawResult raw = interpretApiResponse(response, token, texts.timeout, texts.failure);
    raw.durationMs = duration;
    done(std::move(raw));
  });
}

void TelegramClient::sendMessage(SendMessageRequest request, SendCallback done) {
  // While the breaker refuses, no request is made and no outcome is recorded; the refusal is
  // answered through later with kCircuitOpenText.
  if (!breaker_.allowRequest(loop_.now())) {
    later([done = std::move(done)] {
      SendResult refused;
      refused.error = std::string(kCircuitOpenText);
      done(std::move(refused));
    });
    return;
  }
  Json body = {{"chat_id", request.chatId},
               {"text", cutText(request.text, kMessageTextUnits)},
               {"parse_mode", request.parseMode},
               {"disable_web_page_preview", request.disableWebPagePreview}};
  // Optional fields are sent only when set.
  if (request.disableNotification) body["disable_notification"] = true;
  if (auto markup = replyMarkupText(request.inlineKeyboard)) body["reply_markup"] = *markup;
  postJson(request.botToken, "sendMessage", body, [this, done = std::move(done)](RawResult raw) {
    // Every failure counts against the breaker, whether a timeout, a transport error or a Telegram
    // rejection such as a bad chat id.
    recordOutcome(raw.ok);
    done(sendResultOf(raw));
  });
}

void TelegramClient::answerCallbackQuery(AnswerCallbackRequest request, SendCallback done) {
  Json body = {{"callback_query_id", request.callbackQueryId}};
  if (request.text) body["text"] = cutText(*request.text, kCallbackTextUnits);
  if (request.showAlert) body["show_alert"] = true;
  postJson(request.botToken, "answerCallbackQuery", body, [done = std::move(done)](RawResult raw) {
    SendResult result = sendResultOf(raw);
    // A callback answer carries no message id, even if the reply held one.
    result.messageId.reset();
    done(std::move(result));
  });
}

void TelegramClient::getUpdates(GetUpdatesRequest request,
                                std::function<void(UpdatesResult)> done) {
  HttpRequest http;
  http.method = HttpRequest::Method::Get;
  http.url =
      methodUrl(request.botToken, "getUpdates") + "?offset=" + std::to_string(request.offset) +
      "&timeout=" + std::to_string(request.timeout) + "&limit=" + std::to_string(request.limit);
  http.timeoutMs = options_.pollTimeoutMs;
  // Goes straight to exchange with its own texts: the result is an array, status and retry_after
  // are not kept, and the breaker is neither consulted nor fed.
  exchange(std::move(http), [token = request.botToken, done = std::move(done)](
                                HttpResponse response, runtime::Millis) {
    UpdatesResult result;
    if (!response.received) {
      result.error = response.timedOut ? std::string(kPollTimeoutText)
                                       : safeTransportError(response.error, token);
      done(std::move(result));
      return;
    }
    const auto body = parseBody(response.body);
    if (!body) {
      result.error = std::string(kNotJsonText);
    } else if (body->is_object() && body->value("ok", Json(false)) == Json(true) &&
               body->contains("result") && body->at("result").is_array()) {
      result.ok = true;
      result.result = body->at("result").get<std::vector<Json>>();
    } else {
      // Any other parsed body reports its description, or kPollFailureText, whatever its HTTP
      // status.
      result.error = descriptionOf(*body).value_or(std::string(kPollFailureText));
    }
    done(std::move(result));
  });
}

void TelegramClient::testConnection(std::string botToken, std::string chatId,
                                    std::function<void(ConnectionTestResult)> done) {
  // One start for both steps, so durationMs covers getMe and the confirming message together.
  const runtime::Millis start = loop_.now();
  postJson(botToken, "getMe", Json::object(),
           [this, start, botToken, chatId, done = std::move(done)](RawResult me) mutable {
             ConnectionTestResult result;
             if (!me.ok) {
               // A token that fails getMe ends the test without sending anything; the fixed text
               // is used only when no error text came back.
               result.error = me.error.value_or(std::string(kInvalidTokenText));
               result.durationMs = loop_.now() - start;
               done(std::move(result));
               return;
             }
             const auto bot = me.data.find("result");
             if (bot != me.data.end() && bot->is_object()) {
               const auto name = bot->find("username");
               if (name != bot->end() && name->is_string()) result.botUsername = *name;
             }
             SendMessageRequest confirm;
             confirm.botToken = std::move(botToken);
             confirm.chatId = std::move(chatId);
             confirm.text = std::string(kConnectionConfirmedText);
             // The confirmation goes through sendMessage, so an open breaker refuses it and its
             // failure counts toward the breaker.
             sendMessage(std::move(confirm),
                         [this, start, result, done = std::move(done)](SendResult sent) mutable {
                           result.ok = sent.ok;
                           if (!sent.ok)
                             result.error = sent.error.value_or(std::string(kInvalidChatText));
                           result.durationMs = loop_.now() - start;
                           done(std::move(result));
                         });
           });
}

void TelegramClient::discoverChatId(std::string botToken,
                                    std::function<void(ChatDiscoveryResult)> done) {
  GetUpdatesRequest request;
  request.botToken = std::move(botToken);
  // A timeout of 0 asks for an immediate answer instead of a long poll, and at most ten updates
  // are examined.
  request.timeout = 0;
  request.limit = 10;
  getUpdates(std::move(request), [done = std::move(done)](UpdatesResult updates) {
    if (!updates.ok) {
      ChatDiscoveryResult failed;
      // The getUpdates error is passed on unchanged.
      failed.error = updates.error;
      done(std::move(failed));
      return;
    }
    done(firstChat(updates.result));
  });
}

}  // namespace velmora::telegram
