#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "terminal/runtime/event_loop.hpp"
#include "terminal/runtime/worker_pool.hpp"
#include "terminal/telegram/circuit_breaker.hpp"
#include "terminal/telegram/client_types.hpp"
#include "terminal/telegram/http_transport.hpp"

namespace velmora::telegram {

inline constexpr std::string_view kTelegramApiBase = "https://api.telegram.org";

struct TelegramClientOptions {
  // Tests point this at the fake Bot API on the loopback address.
  std::string apiBase = std::string(kTelegramApiBase);
  runtime::Millis jsonTimeoutMs = 10'000;    // sendMessage, answerCallbackQuery, getMe
  runtime::Millis uploadTimeoutMs = 30'000;  // photos, documents, animations, videos
  runtime::Millis pollTimeoutMs = 8'000;     // getUpdates
};

// Limits of what Telegram accepts, counted as Telegram counts (UTF-16 code units).
inline constexpr std::size_t kMaxUploadBytes = 10'485'760;
inline constexpr std::size_t kMessageTextUnits = 4096;
inline constexpr std::size_t kCaptionUnits = 1024;
inline constexpr std::size_t kCallbackTextUnits = 200;
inline constexpr std::size_t kErrorDescriptionUnits = 100;
inline constexpr std::size_t kChatTitleUnits = 60;

inline constexpr std::string_view kCircuitOpenText =
    "Circuit open — Telegram API temporarily suspended";
inline constexpr std::string_view kCircuitOpenShortText = "Circuit open";
inline constexpr std::string_view kNoMessageReceivedText =
    "Aucun message reçu. Envoyez un message au bot puis réessayez.";

using SendCallback = std::function<void(SendResult)>;

// What the outbox needs from a client: one text message, answered on the loop.
class MessageSender {
 public:
  virtual ~MessageSender() = default;
  virtual void sendMessage(SendMessageRequest request, SendCallback done) = 0;
};

// The only code that speaks to the Telegram Bot API. Every operation is called on the terminal
// loop, runs its request on the executor and answers through its callback, later, on the loop;
// none throws, each failure is a result with ok false. The bot token goes into request addresses
// only: it is scrubbed from every error text.
//
// The executor's work refers to the transport: shut the executor down before the transport goes.
// Answers that arrive after the client is gone are dropped.
class TelegramClient final : public MessageSender {
 public:
  TelegramClient(runtime::EventLoop& loop, runtime::Executor& executor, HttpTransport& transport,
                 CircuitBreaker& breaker = processCircuitBreaker(),
                 TelegramClientOptions options = {});

  void sendMessage(SendMessageRequest request, SendCallback done) override;
  void sendPhoto(SendPhotoRequest request, SendCallback done);
  void sendDocument(SendDocumentRequest request, SendCallback done);
  void sendAnimation(SendMediaRequest request, SendCallback done);
  void sendVideo(SendMediaRequest request, SendCallback done);
  // Never touches the breaker: a button press answered late must not silence alerts.
  void answerCallbackQuery(AnswerCallbackRequest request, SendCallback done);
  void getUpdates(GetUpdatesRequest request, std::function<void(UpdatesResult)> done);
  void testConnection(std::string botToken, std::string chatId,
                      std::function<void(ConnectionTestResult)> done);
  void discoverChatId(std::string botToken, std::function<void(ChatDiscoveryResult)> done);
  CircuitSnapshot getCircuitSnapshot() const { return breaker_.snapshot(); }

 private:
  struct Texts {
    std::string_view timeout;
    std::string_view failure;
  };
  struct Upload {
    std::string method;
    std::string field;
    std::string filename;
    std::string mimeType;
    std::string bytes;
    std::optional<std::string> caption;
    std::string parseMode;
    InlineKeyboard keyboard;
  };
  using RawCallback = std::function<void(RawResult)>;
  using BytesCallback = std::function<void(std::optional<std::string>)>;

  std::string methodUrl(const std::string& token, std::string_view method) const;
  // Runs the request off the loop and answers on it, unless the client is gone by then.
  void exchange(HttpRequest request, std::function<void(HttpResponse, runtime::Millis)> done);
  // exchange() read as a Bot API answer, with the operation's own failure texts.
  void apiExchange(HttpRequest request, std::string token, Texts texts, RawCallback done);
  void postJson(const std::string& token, std::string_view method, const Json& body,
                RawCallback done);
  void upload(const std::string& token, const std::string& chatId, Upload upload, RawCallback done);
  void decodeOffLoop(std::string base64, BytesCallback done);
  void sendMedia(SendMediaRequest request, const char* method, const char* field,
                 const char* filename, const char* defaultType, SendCallback done);
  // Runs on a later turn of the loop (so every answer comes the same way), unless the client is
  // gone by then.
  void later(std::function<void()> task);
  void recordOutcome(bool ok);

  runtime::EventLoop& loop_;
  runtime::Executor& executor_;
  HttpTransport& transport_;
  CircuitBreaker& breaker_;
  TelegramClientOptions options_;
  std::shared_ptr<int> alive_ = std::make_shared<int>(0);
};

// How one Bot API answer reads as a result: ok only for a 2xx status with `ok` true in the body;
// Telegram's description (cut) or the fixed failure text otherwise; a missing or non-JSON body has
// status 0. Transport errors are scrubbed of the token and sanitised.
RawResult interpretApiResponse(const HttpResponse& response, const std::string& botToken,
                               std::string_view timeoutText, std::string_view failureText);

// The send result of a request: its message id when Telegram gave one as a number.
SendResult sendResultOf(const RawResult& raw);

// A transport error made safe to show and keep: the token (plain or as it stands in the address)
// replaced, then sanitised.
std::string safeTransportError(const std::string& error, const std::string& botToken);

// The first `units` UTF-16 code units of a text, never splitting a character; text that is not
// valid UTF-8 is repaired first.
std::string cutText(std::string_view text, std::size_t units);

}  // namespace velmora::telegram
