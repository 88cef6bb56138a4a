// Uploads: photos, documents, animations and videos as multipart forms, with the size checks and
// the text fallbacks that still get the news to the chat when a picture can't go.
#include <utility>

#include "terminal/telegram/base64_input.hpp"
#include "terminal/telegram/telegram_client.hpp"

namespace velmora::telegram {
namespace {

// The two texts every upload hands to apiExchange: one for a timeout and one for any other failure
// without a Telegram description.
constexpr std::string_view kUploadTimeoutText = "Upload timeout";
constexpr std::string_view kUploadFailureText = "Telegram upload error";
// The error of any media send whose base64 does not decode. No text fallback is tried in that
// case.
constexpr std::string_view kInvalidBase64Text = "Invalid base64 data";

// A caption counts only when present and non-empty. An empty caption neither enters the form nor
// triggers a text fallback.
bool hasText(const std::optional<std::string>& text) {
  return text && !text->empty();
}

// A SendResult with only the error set. Its other fields stay as SendResult's defaults leave them.
SendResult failed(std::string error) {
  SendResult result;
  result.error = std::move(error);
  return result;
}

// The text message that stands in for an upload: same bot and chat, and the upload's parse mode
// and buttons where it has them.
template <class Upload>
SendMessageRequest textFor(const Upload& upload, std::string text) {
  SendMessageRequest message;
  message.botToken = upload.botToken;
  message.chatId = upload.chatId;
  message.text = std::move(text);
  // Each member is copied only when the request type has it; otherwise the message keeps its
  // default. This lets one template serve every request type.
  if constexpr (requires { upload.parseMode; }) message.parseMode = upload.parseMode;
  if constexpr (requires { upload.inlineKeyboard; }) message.inlineKeyboard = upload.inlineKeyboard;
  return message;
}

// For prefix "📄 ", caption "Z report" and note "<i>(x)</i>" the text is "📄 Z report\n<i>(x)</i>".
// The note carries HTML tags.
std::string withFallbackNote(std::string_view prefix, const std::string& caption,
                             std::string_view note) {
  std::string text(prefix);
  text += caption;
  text += '\n';
  text += note;
  return text;
}

}  // namespace

void TelegramClient::decodeOffLoop(std::string base64, BytesCallback done) {
  // A 10 MiB picture is 14 MB of base64: decoded on a worker, not on the till's loop.
  std::weak_ptr<int> alive = alive_;
  // runOffLoop runs the decode on the executor and the second lambda back on the loop. If the
  // client is gone by then, done is never called.
  runtime::runOffLoop(
      executor_, loop_, [base64 = std::move(base64)]() { return decodeBase64Input(base64); },
      [alive, done = std::move(done)](std::optional<std::string> bytes) {
        if (!alive.expired()) done(std::move(bytes));
      });
}

// Builds the form in this order: chat_id, the file part (bytes moved in, with filename and MIME
// type), caption and parse_mode only together when a caption exists, then reply_markup only when
// replyMarkupText yields one. The caption is cut to 1024 UTF-16 units, and the request uses the
// upload timeout.
void TelegramClient::upload(const std::string& token, const std::string& chatId, Upload upload,
                            RawCallback done) {
  HttpRequest request;
  request.method = HttpRequest::Method::Post;
  request.url = methodUrl(token, upload.method);
  request.timeoutMs = options_.uploadTimeoutMs;
  request.form.push_back(FormPart{"chat_id", chatId, std::nullopt, std::nullopt});
  request.form.push_back(
      FormPart{upload.field, std::move(upload.bytes), upload.filename, upload.mimeType});
  if (hasText(upload.caption)) {
    request.form.push_back(
        FormPart{"caption", cutText(*upload.caption, kCaptionUnits), std::nullopt, std::nullopt});
    request.form.push_back(FormPart{"parse_mode", upload.parseMode, std::nullopt, std::nullopt});
  }
  if (auto markup = replyMarkupText(upload.keyboard)) {
    request.form.push_back(FormPart{"reply_markup", *markup, std::nullopt, std::nullopt});
  }
  apiExchange(std::move(request), token, Texts{kUploadTimeoutText, kUploadFailureText},
              std::move(done));
}

void TelegramClient::sendPhoto(SendPhotoRequest request, SendCallback done) {
  // The breaker is checked before any decoding, so an open circuit costs no work. The refusal
  // still arrives on a later loop turn, like every other answer.
  if (!breaker_.allowRequest(loop_.now())) {
    later([done = std::move(done)] { done(failed(std::string(kCircuitOpenText))); });
    return;
  }
  // The base64 is moved out before the request is captured, so the decode lambda does not carry
  // the large string twice.
  std::string base64 = std::move(request.photoBase64);
  decodeOffLoop(std::move(base64), [this, request = std::move(request), done = std::move(done)](
                                       std::optional<std::string> bytes) mutable {
    if (!bytes) {
      done(failed(std::string(kInvalidBase64Text)));
      return;
    }
    // Above 10,485,760 decoded bytes nothing is uploaded. With a caption, the caption goes as a
    // plain message and that message's result is returned. Without one, the call fails with the
    // size, e.g. "Image too large: 12000000 bytes".
    if (bytes->size() > kMaxUploadBytes) {
      if (hasText(request.caption)) {
        sendMessage(textFor(request, *request.caption), std::move(done));
      } else {
        done(failed("Image too large: " + std::to_string(bytes->size()) + " bytes"));
      }
      return;
    }
    // The filename is chart.png whatever the MIME type.
    Upload photo{"sendPhoto",       "photo",         "chart.png",       request.mimeType,
                 std::move(*bytes), request.caption, request.parseMode, request.inlineKeyboard};
    upload(request.botToken, request.chatId, std::move(photo),
           [this, request, done = std::move(done)](RawResult raw) mutable {
             // Each upload answer goes to the breaker before any fallback is tried.
             recordOutcome(raw.ok);
             // Without a caption there is nothing to fall back to, so the upload's own result is
             // returned.
             if (raw.ok || !hasText(request.caption)) {
               done(sendResultOf(raw));
               return;
             }
             // The fallback message's own result (ok or not, and its message id) is returned, but
             // its error is overwritten to keep the upload's error, e.g. "Photo failed; sent text
             // fallback. Original: Upload timeout".
             const std::string original = raw.error.value_or("");
             sendMessage(textFor(request, withFallbackNote("📊 ", *request.caption,
                                                           "<i>(Image non disponible)</i>")),
                         [original, done = std::move(done)](SendResult sent) {
                           sent.error = "Photo failed; sent text fallback. Original: " + original;
                           done(std::move(sent));
                         });
           });
  });
}

void TelegramClient::sendDocument(SendDocumentRequest request, SendCallback done) {
  if (!breaker_.allowRequest(loop_.now())) {
    later([done = std::move(done)] { done(failed(std::string(kCircuitOpenText))); });
    return;
  }
  std::string base64 = std::move(request.documentBase64);
  decodeOffLoop(std::move(base64), [this, request = std::move(request), done = std::move(done)](
                                       std::optional<std::string> bytes) mutable {
    if (!bytes) {
      done(failed(std::string(kInvalidBase64Text)));
      return;
    }
    // Computed once and captured, so the later upload callback sees the same decision.
    const bool captioned = hasText(request.caption);
    // Unlike a photo, an oversized document always yields a text message: the caption with a note,
    // or a fixed line when there is no caption. No error text is added.
    if (bytes->size() > kMaxUploadBytes) {
      sendMessage(
          textFor(request,
                  captioned
                      ? withFallbackNote("📄 ", *request.caption,
                                         "<i>(Fichier trop volumineux — téléchargement annulé)</i>")
                      : std::string("📄 Document trop volumineux pour Telegram.")),
          std::move(done));
      return;
    }
    // An empty filename becomes "document". The empty keyboard means no reply_markup is sent for
    // documents.
    Upload document{"sendDocument",
                    "document",
                    request.filename.empty() ? std::string("document") : request.filename,
                    request.mimeType,
                    std::move(*bytes),
                    request.caption,
                    request.parseMode,
                    {}};
    upload(request.botToken, request.chatId, std::move(document),
           [this, request, captioned, done = std::move(done)](RawResult raw) mutable {
             recordOutcome(raw.ok);
             // Any failed document falls back to text, captioned or not, unlike photos, animations
             // and videos.
             if (raw.ok) {
               done(sendResultOf(raw));
               return;
             }
             const std::string original = raw.error.value_or("");
             sendMessage(
                 textFor(request,
                         captioned
                             ? withFallbackNote("📄 ", *request.caption,
                                                "<i>(Document non disponible — erreur d'envoi)</i>")
                             : std::string("📄 Rapport indisponible.")),
                 [original, done = std::move(done)](SendResult sent) {
                   sent.error = "Document failed; sent text fallback. Original: " + original;
                   done(std::move(sent));
                 });
           });
  });
}

// Only the method, form field, filename and default MIME type differ between animations and
// videos; sendMedia does the rest.
void TelegramClient::sendAnimation(SendMediaRequest request, SendCallback done) {
  sendMedia(std::move(request), "sendAnimation", "animation", "milestone.gif", "image/gif",
            std::move(done));
}

void TelegramClient::sendVideo(SendMediaRequest request, SendCallback done) {
  sendMedia(std::move(request), "sendVideo", "video", "milestone.mp4", "video/mp4",
            std::move(done));
}

void TelegramClient::sendMedia(SendMediaRequest request, const char* method, const char* field,
                               const char* filename, const char* defaultType, SendCallback done) {
  if (!breaker_.allowRequest(loop_.now())) {
    // Animations and videos report the short circuit text, where photos and documents use the long
    // one.
    later([done = std::move(done)] { done(failed(std::string(kCircuitOpenShortText))); });
    return;
  }
  std::string base64 = std::move(request.mediaBase64);
  decodeOffLoop(std::move(base64),
                [this, request = std::move(request), method, field, filename, defaultType,
                 done = std::move(done)](std::optional<std::string> bytes) mutable {
                  if (!bytes) {
                    done(failed(std::string(kInvalidBase64Text)));
                    return;
                  }
                  Upload media{method,
                               field,
                               filename,
                               request.mimeType.value_or(defaultType),
                               std::move(*bytes),
                               request.caption,
                               "HTML",
                               {}};
                  upload(request.botToken, request.chatId, std::move(media),
                         [this, request, done = std::move(done)](RawResult raw) mutable {
                           recordOutcome(raw.ok);
                           // On failure with a caption, the caption alone goes as text. That
                           // message's result is returned unchanged, with no mention of the media
                           // failure.
                           if (raw.ok || !hasText(request.caption)) {
                             done(sendResultOf(raw));
                             return;
                           }
                           sendMessage(textFor(request, *request.caption), std::move(done));
                         });
                });
}

}  // namespace velmora::telegram
