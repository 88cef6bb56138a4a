/*
 * Drives the client's media uploads (sendPhoto, sendDocument, sendAnimation, sendVideo) against
 * the fake Bot API. It checks both the multipart form the client posts and what happens when an
 * upload can't go. The fixture's photo and document helpers build a fixed request, call the client
 * and wait for the result passed to its callback; each test then reads back what the fake
 * received. The rules covered are base64 decoding, caption trimming and omission, a size limit
 * checked before any request, and the text message that replaces a failed or oversized upload.
 */
#include <gmock/gmock.h>

#include "tests/terminal/telegram/client/client_fixture.hpp"

namespace velmora::telegram {
namespace {

using testing::BotApiAnswer;

// Base64 of `bytes` zero bytes: "AAAA" encodes three.
std::string zeroBytesBase64(std::size_t bytes) {
  // Each full three-byte group becomes four 'A's and the tail gets padding. For example,
  // 10,485,761 bytes is 3,495,253 groups with 2 bytes left over, giving 13,981,012 'A's followed
  // by "AAA=".
  std::string text((bytes / 3) * 4, 'A');
  if (bytes % 3 == 1) text += "AA==";
  if (bytes % 3 == 2) text += "AAA=";
  return text;
}

class UploadTest : public ClientTest {
 protected:
  // Every photo carries the same one-button keyboard, so the fallback tests can check that
  // reply_markup survives onto the text message.
  SendResult photo(std::string base64, std::optional<std::string> caption) {
    SendPhotoRequest request{.botToken = kToken, .chatId = kChat, .photoBase64 = std::move(base64)};
    request.caption = std::move(caption);
    request.inlineKeyboard = {{InlineButton{"Détails", std::string("chart:1"), std::nullopt}}};
    return await<SendResult>([&](auto done) { client.sendPhoto(request, done); });
  }
  // The file name and MIME type are fixed here; DocumentGoesUnderItsFileName checks that they
  // reach the form unchanged.
  SendResult document(std::string base64, std::optional<std::string> caption) {
    SendDocumentRequest request{.botToken = kToken,
                                .chatId = kChat,
                                .documentBase64 = std::move(base64),
                                .filename = "rapport.pdf",
                                .mimeType = "application/pdf"};
    request.caption = std::move(caption);
    return await<SendResult>([&](auto done) { client.sendDocument(request, done); });
  }
};

TEST_F(UploadTest, PhotoGoesAsMultipartWithItsFileAndCaption) {
  // "data:" prefix: only what follows the first comma is decoded.
  const auto result = photo("data:image/png;base64,iVBORw0K", std::string("Ventes du jour"));
  ASSERT_TRUE(result.ok) << result.error.value_or("");
  EXPECT_TRUE(result.messageId.has_value());
  const auto sent = api.requests("sendPhoto");
  ASSERT_EQ(sent.size(), 1u);
  EXPECT_THAT(sent[0].contentType, ::testing::HasSubstr("multipart/form-data"));
  EXPECT_EQ(sent[0].field("chat_id"), kChat);
  const auto& file = sent[0].form.find("photo")->second;
  // The file part holds the decoded bytes, not the base64 text, and the "data:" header is not part
  // of it. The request names no file, so the client supplies chart.png and image/png itself.
  EXPECT_EQ(file.content, std::string("\x89PNG\r\n", 6));
  EXPECT_EQ(file.filename, "chart.png");
  EXPECT_EQ(file.contentType, "image/png");
  EXPECT_EQ(sent[0].field("caption"), "Ventes du jour");
  EXPECT_EQ(sent[0].field("parse_mode"), "HTML");
  // The fields are compared as parsed JSON, so key order and spacing in the sent field don't
  // matter.
  EXPECT_EQ(Json::parse(sent[0].field("reply_markup")),
            Json::parse(R"({"inline_keyboard":[[{"text":"Détails","callback_data":"chart:1"}]]})"));
}

TEST_F(UploadTest, PhotoWithoutCaptionSendsNoCaptionFields) {
  // An absent caption and an empty one both count as no caption.
  ASSERT_TRUE(photo("iVBORw0K", std::nullopt).ok);
  ASSERT_TRUE(photo("iVBORw0K", std::string()).ok);
  for (const auto& sent : api.requests("sendPhoto")) {
    EXPECT_FALSE(sent.hasField("caption"));
    EXPECT_FALSE(sent.hasField("parse_mode"));
  }
}

TEST_F(UploadTest, CaptionIsCutTo1024Units) {
  // 1500 ASCII characters are cut to the first 1024, and the upload itself still succeeds.
  ASSERT_TRUE(photo("iVBORw0K", std::string(1500, 'c')).ok);
  EXPECT_EQ(api.requests("sendPhoto").at(0).field("caption"), std::string(1024, 'c'));
}

TEST_F(UploadTest, PhotoOneByteOverTenMebibytes) {
  // 10 MiB is 10,485,760 bytes, so this is the smallest size that gets refused.
  const std::string big = zeroBytesBase64(10'485'761);

  const auto captioned = photo(big, std::string("Graphique"));
  // With a caption, the oversized photo is never uploaded; the caption goes out as a plain
  // sendMessage carrying the keyboard, and the call reports success.
  EXPECT_TRUE(captioned.ok);
  EXPECT_EQ(api.count("sendPhoto"), 0u);
  ASSERT_EQ(api.count("sendMessage"), 1u);
  const Json text = api.requests("sendMessage").at(0).json;
  EXPECT_EQ(text["text"], "Graphique");
  EXPECT_TRUE(text.contains("reply_markup"));

  const auto bare = photo(big, std::nullopt);
  EXPECT_FALSE(bare.ok);
  // The byte count in the error is the decoded size, not the 13,981,016 characters of base64 text.
  EXPECT_EQ(bare.error, "Image too large: 10485761 bytes");
  // durationMs of 0, and a total still at 1 (only the earlier sendMessage), show that the bare
  // case is refused before any request.
  EXPECT_EQ(bare.durationMs, 0);
  EXPECT_EQ(api.total(), 1u);
}

TEST_F(UploadTest, FailedPhotoWithCaptionFallsBackToText) {
  api.script("sendPhoto", BotApiAnswer::failure("Bad Request: IMAGE_PROCESS_FAILED"));
  const auto result = photo("iVBORw0K", std::string("Top produits"));
  EXPECT_TRUE(result.ok);  // the text went
  // ok reflects the text that went, while error still carries Telegram's description for the
  // caller.
  EXPECT_EQ(result.error,
            "Photo failed; sent text fallback. Original: Bad Request: IMAGE_PROCESS_FAILED");
  const Json text = api.requests("sendMessage").at(0).json;
  EXPECT_EQ(text["text"], "📊 Top produits\n<i>(Image non disponible)</i>");
  EXPECT_TRUE(text.contains("reply_markup"));
  EXPECT_EQ(client.getCircuitSnapshot().failureCount, 0);  // the text's success closed it again
}

TEST_F(UploadTest, FailedPhotoWithoutCaptionIsTheUploadFailure) {
  api.script("sendPhoto", BotApiAnswer::hang(std::chrono::seconds(30)));
  const auto result = photo("iVBORw0K", std::nullopt);
  EXPECT_FALSE(result.ok);
  // A hanging upload ends as "Upload timeout" with no text fallback, and it counts one failure on
  // the circuit breaker.
  EXPECT_EQ(result.error, "Upload timeout");
  EXPECT_EQ(api.count("sendMessage"), 0u);
  EXPECT_EQ(client.getCircuitSnapshot().failureCount, 1);

  // A 500 whose body holds no description yields the generic upload error.
  api.script("sendPhoto", {500, "{}", "application/json", {}});
  EXPECT_EQ(photo("iVBORw0K", std::nullopt).error, "Telegram upload error");
}

TEST_F(UploadTest, DocumentFallbacks) {
  struct Case {
    const char* name;
    bool tooLarge;
    std::optional<std::string> caption;
    std::string text;
    std::optional<std::string> error;
  };
  const std::string failedPrefix = "Document failed; sent text fallback. Original: ";
  const Case cases[] = {
      {"large, captioned", true, std::string("Rapport Z"),
       "📄 Rapport Z\n<i>(Fichier trop volumineux — téléchargement annulé)</i>", std::nullopt},
      {"large, bare", true, std::nullopt, "📄 Document trop volumineux pour Telegram.",
       std::nullopt},
      {"failed, captioned", false, std::string("Rapport Z"),
       "📄 Rapport Z\n<i>(Document non disponible — erreur d'envoi)</i>",
       failedPrefix + "Bad Request: file is empty"},
      {"failed, bare", false, std::nullopt, "📄 Rapport indisponible.",
       failedPrefix + "Bad Request: file is empty"},
  };
  // Unlike photos, a document without a caption still ends in a text message, so every case
  // reports ok. Only upload failures set error, and an oversized file never reaches sendDocument.
  const std::string big = zeroBytesBase64(10'485'761);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Only the failing cases script a failure; the oversized cases send no upload at all.
    if (!c.tooLarge)
      api.script("sendDocument", BotApiAnswer::failure("Bad Request: file is empty"));
    // Counts are taken relative to the count before this case, because the fake's log keeps the
    // requests of every earlier case.
    const std::size_t uploadsBefore = api.count("sendDocument");
    const auto result = document(c.tooLarge ? big : "JVBERi0=", c.caption);
    EXPECT_TRUE(result.ok);
    EXPECT_EQ(result.error, c.error);
    EXPECT_EQ(api.count("sendDocument") - uploadsBefore, c.tooLarge ? 0u : 1u);
    EXPECT_EQ(last("sendMessage").json["text"], c.text);
  }
}

TEST_F(UploadTest, DocumentGoesUnderItsFileName) {
  ASSERT_TRUE(document("JVBERi0=", std::nullopt).ok);
  const auto sent = api.requests("sendDocument").at(0);
  const auto& file = sent.form.find("document")->second;
  EXPECT_EQ(file.filename, "rapport.pdf");
  EXPECT_EQ(file.contentType, "application/pdf");
  EXPECT_EQ(file.content, "%PDF-");
  // The request had no keyboard, so no reply_markup field is sent.
  EXPECT_FALSE(sent.hasField("reply_markup"));
}

TEST_F(UploadTest, AnimationAndVideo) {
  struct Case {
    const char* method;
    const char* field;
    const char* filename;
    const char* type;
  };
  const Case cases[] = {{"sendAnimation", "animation", "milestone.gif", "image/gif"},
                        {"sendVideo", "video", "milestone.mp4", "video/mp4"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.method);
    // One lambda picks sendVideo or sendAnimation, so both methods go through the same checks.
    const bool isVideo = std::string(c.method) == "sendVideo";
    // The request is copied into each call, so resetting the caption below changes what the next
    // call sends.
    const auto call = [&](SendMediaRequest request) {
      return await<SendResult>([&](auto done) {
        if (isVideo) {
          client.sendVideo(request, done);
        } else {
          client.sendAnimation(request, done);
        }
      });
    };
    SendMediaRequest request{.botToken = kToken, .chatId = kChat, .mediaBase64 = "R0lGODlh"};
    request.caption = "🎉 1000 commandes";
    ASSERT_TRUE(call(request).ok);
    const auto sent = last(c.method);
    const auto& file = sent.form.find(c.field)->second;
    // The file name and type come from the method, since the request names neither.
    EXPECT_EQ(file.filename, c.filename);
    EXPECT_EQ(file.contentType, c.type);
    EXPECT_EQ(sent.field("caption"), "🎉 1000 commandes");
    EXPECT_EQ(sent.field("parse_mode"), "HTML");

    // A failed upload with a caption sends the caption as text.
    api.script(c.method, BotApiAnswer::serverError());
    const auto fallback = call(request);
    EXPECT_TRUE(fallback.ok);
    // Unlike the photo fallback, the caption is sent as the text unchanged.
    EXPECT_EQ(last("sendMessage").json["text"], "🎉 1000 commandes");

    api.script(c.method, BotApiAnswer::serverError());
    request.caption.reset();
    const auto bare = call(request);
    EXPECT_FALSE(bare.ok);
    // Without a caption there is no fallback, and the result keeps the server error's HTTP status,
    // 502.
    EXPECT_EQ(bare.httpStatus, 502);
  }
}

TEST_F(UploadTest, TextThatIsNotBase64IsRefusedWithoutARequest) {
  // The call is refused before any request, even though it has a caption that could have gone as
  // text.
  const auto result = photo("not base64!", std::string("x"));
  EXPECT_FALSE(result.ok);
  EXPECT_EQ(result.error, "Invalid base64 data");
  EXPECT_EQ(api.total(), 0u);
}

}  // namespace
}  // namespace velmora::telegram
