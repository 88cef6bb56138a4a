/*
 * Checks the JSON bodies the client posts for sendMessage and answerCallbackQuery, how it shortens
 * long texts, and how each kind of failed answer becomes a SendResult with a status and an error
 * text. Most tests go through ClientTest's await, which runs the virtual loop until the callback
 * fires. Two tests avoid the fixture's client: one uses a transport whose error echoes the request
 * address, to check the token is scrubbed, and one points a second client at an address where
 * nothing listens.
 */
#include <gmock/gmock.h>

#include "tests/terminal/telegram/client/client_fixture.hpp"

namespace velmora::telegram {
namespace {

using testing::BotApiAnswer;
using ::testing::HasSubstr;
using ::testing::Not;

// The request leaves parse mode and preview unset, yet the body carries HTML and disabled
// previews, while disable_notification is omitted. The keyboard goes as a JSON string in
// reply_markup, each button carrying either callback_data or url.
TEST_F(ClientTest, SendMessagePostsTheJsonFieldsTelegramExpects) {
  SendMessageRequest request;
  request.botToken = kToken;
  request.chatId = kChat;
  request.text = "<b>Nouvelle commande</b>";
  request.inlineKeyboard = {{InlineButton{"Voir", std::string("order:1"), std::nullopt},
                             InlineButton{"Site", std::nullopt, std::string("https://x.test")}}};
  const auto result = await<SendResult>([&](auto done) { client.sendMessage(request, done); });

  ASSERT_TRUE(result.ok) << result.error.value_or("");
  EXPECT_EQ(result.httpStatus, 200);
  EXPECT_TRUE(result.messageId.has_value());
  const auto sent = api.requests("sendMessage");
  ASSERT_EQ(sent.size(), 1u);
  EXPECT_EQ(sent[0].httpMethod, "POST");
  EXPECT_EQ(sent[0].token, kToken);
  EXPECT_THAT(sent[0].contentType, HasSubstr("application/json"));
  const Json& body = sent[0].json;
  EXPECT_EQ(body["chat_id"], kChat);
  EXPECT_EQ(body["text"], "<b>Nouvelle commande</b>");
  EXPECT_EQ(body["parse_mode"], "HTML");
  EXPECT_EQ(body["disable_web_page_preview"], true);
  EXPECT_FALSE(body.contains("disable_notification"));
  // Parsing the string before comparing makes key order and spacing irrelevant.
  ASSERT_TRUE(body["reply_markup"].is_string());
  EXPECT_EQ(Json::parse(body["reply_markup"].get<std::string>()),
            Json::parse(R"({"inline_keyboard":[[{"text":"Voir","callback_data":"order:1"},
                                                {"text":"Site","url":"https://x.test"}]]})"));
}

// Explicit values override the defaults, and without a keyboard reply_markup is left out entirely.
TEST_F(ClientTest, SilentMessageAndNoKeyboard) {
  SendMessageRequest request;
  request.botToken = kToken;
  request.chatId = kChat;
  request.text = "x";
  request.disableNotification = true;
  request.disableWebPagePreview = false;
  request.parseMode = "MarkdownV2";
  ASSERT_TRUE(await<SendResult>([&](auto done) { client.sendMessage(request, done); }).ok);
  const Json body = api.requests("sendMessage").at(0).json;
  EXPECT_EQ(body["disable_notification"], true);
  EXPECT_EQ(body["disable_web_page_preview"], false);
  EXPECT_EQ(body["parse_mode"], "MarkdownV2");
  EXPECT_FALSE(body.contains("reply_markup"));
}

TEST_F(ClientTest, LongTextsAreCutInUtf16UnitsWithoutSplittingACharacter) {
  struct Case {
    std::string text;
    std::string expected;
  };
  const std::string a4096(4096, 'a');
  // The limit is 4096 UTF-16 units. 4094 'a' plus the emoji's two units makes exactly 4096, so the
  // emoji stays. Each "é" is one unit, so 4095 'a' keep one "é" and drop the second.
  const Case cases[] = {
      {std::string(5000, 'a'), a4096},
      {std::string(4095, 'a') + "😀tail", std::string(4095, 'a')},  // the pair would need 4097
      {std::string(4094, 'a') + "😀tail", std::string(4094, 'a') + "😀"},
      {std::string(4095, 'a') + "éé", std::string(4095, 'a') + "é"},
  };
  for (const auto& c : cases) {
    ASSERT_TRUE(send(c.text).ok);
    // Each send adds one request, so last() reads this case's body.
    EXPECT_EQ(last("sendMessage").json["text"], c.expected);
  }
}

TEST_F(ClientTest, FailedAnswersBecomeResultsWithTheirTexts) {
  struct Case {
    const char* name;
    BotApiAnswer answer;
    long status;
    std::string error;
  };
  // 13 characters of prefix plus 200 make 213, of which only the first 100 are kept as the error.
  const std::string longDescription = "Bad Request: " + std::string(200, 'x');
  // A 200 answer without ok still fails. Answers that are not JSON, and a hang past the 2 s
  // time-out, report status 0.
  const Case cases[] = {
      {"ok false", BotApiAnswer::failure("Bad Request: chat not found"), 400,
       "Bad Request: chat not found"},
      {"description cut", BotApiAnswer::failure(longDescription), 400,
       longDescription.substr(0, 100)},
      {"5xx", BotApiAnswer::serverError(502), 502, "Bad Gateway"},
      {"no description",
       {500, R"({"ok":false})", "application/json", {}},
       500,
       "Telegram API error"},
      {"2xx without ok",
       {200, R"({"result":{}})", "application/json", {}},
       200,
       "Telegram API error"},
      {"not JSON", BotApiAnswer::notJson(), 0, "Response is not valid JSON"},
      {"hang", BotApiAnswer::hang(std::chrono::seconds(30)), 0, "Request timeout"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // There are seven failing cases, and five failures would open the breaker, so without this
    // reset the last cases would get the circuit-open text instead.
    breaker = CircuitBreaker{};  // five failures would open it
    api.script("sendMessage", c.answer);
    const auto result = send();
    EXPECT_FALSE(result.ok);
    EXPECT_EQ(result.httpStatus, c.status);
    EXPECT_EQ(result.error.value_or(""), c.error);
    EXPECT_FALSE(result.messageId.has_value());
  }
}

TEST_F(ClientTest, TooManyRequestsCarriesTelegramsWait) {
  api.script("sendMessage", BotApiAnswer::tooManyRequests(7));
  const auto result = send();
  EXPECT_FALSE(result.ok);
  EXPECT_EQ(result.httpStatus, 429);
  // The 429 answer's wait of 7 seconds is passed through as retryAfterSeconds.
  EXPECT_EQ(result.retryAfterSeconds, 7);
}

// A transport whose failures quote the whole address, as some network errors do.
class AddressQuotingTransport final : public HttpTransport {
 public:
  // Every request fails without a status, and the error text quotes the full url, whose path holds
  // the token.
  HttpResponse perform(const HttpRequest& request) override {
    HttpResponse response;
    response.error = "Could not resolve " + request.url + " (token in path)";
    return response;
  }
};

TEST(ClientErrors, TokenNeverAppearsInAnErrorText) {
  testing::VirtualTime vt;
  CircuitBreaker breaker;
  AddressQuotingTransport transport;
  runtime::WorkerPool pool{1};
  // This client uses default options; the transport never opens a connection.
  TelegramClient client(vt.loop, pool, transport, breaker);

  // Neither token looks like a Telegram token, so only the client's own scrubbing hides them.
  for (const std::string token : {"plain-secret-value", "with/slash?and=query"}) {
    SendMessageRequest request;
    request.botToken = token;
    request.chatId = "1";
    request.text = "x";
    std::optional<SendResult> result;
    client.sendMessage(request, [&](SendResult r) { result = std::move(r); });
    ASSERT_TRUE(vt.runUntil([&] { return result.has_value(); }, 60'000));
    EXPECT_FALSE(result->ok);
    EXPECT_EQ(result->httpStatus, 0);
    ASSERT_TRUE(result->error.has_value());
    EXPECT_THAT(*result->error, HasSubstr("Could not resolve"));
    // Checking fragments catches the token whether it appears whole or URL-escaped.
    EXPECT_THAT(*result->error, Not(HasSubstr("secret")));
    EXPECT_THAT(*result->error, Not(HasSubstr("slash")));
    EXPECT_THAT(*result->error, Not(HasSubstr("query")));
  }
}

TEST_F(ClientTest, RefusedConnectionIsAFailureWithoutStatus) {
  std::string deadBase;
  {
    // gone is destroyed at the end of its block, leaving an address with nothing listening, so the
    // connection is refused.
    testing::FakeBotApi gone;
    deadBase = gone.baseUrl();
  }
  TelegramClient offline(vt.loop, pool, transport, breaker, shortTimeouts(deadBase));
  SendMessageRequest request{.botToken = kToken, .chatId = kChat, .text = "x"};
  const auto result = await<SendResult>([&](auto done) { offline.sendMessage(request, done); });
  EXPECT_FALSE(result.ok);
  EXPECT_EQ(result.httpStatus, 0);
  EXPECT_FALSE(result.error.value_or("").empty());
  // "AAHfake" is part of kToken, so this checks that the transport's own error text does not leak
  // it.
  EXPECT_THAT(result.error.value_or(""), Not(HasSubstr("AAHfake")));
}

TEST_F(ClientTest, TokenWithPathCharactersStaysOneSegment) {
  SendMessageRequest request;
  // The slash, dots and question mark are escaped, so the fake API sees one sendMessage with the
  // whole token and no query.
  request.botToken = "12:ab/../getMe?x=1";
  request.chatId = kChat;
  request.text = "x";
  await<SendResult>([&](auto done) { client.sendMessage(request, done); });
  const auto all = api.requests();
  ASSERT_EQ(all.size(), 1u);
  EXPECT_EQ(all[0].method, "sendMessage");
  EXPECT_EQ(all[0].token, "12:ab/../getMe?x=1");
  EXPECT_TRUE(all[0].query.empty());
}

TEST_F(ClientTest, AnswerCallbackQueryFields) {
  struct Case {
    std::optional<std::string> text;
    bool showAlert;
    Json expected;
  };
  // Without text, only callback_query_id is sent and a false show_alert is omitted. A
  // 250-character text is cut to 200.
  const Case cases[] = {
      {std::nullopt, false, Json{{"callback_query_id", "cb-1"}}},
      {std::string(250, 'y'), true,
       Json{{"callback_query_id", "cb-1"}, {"text", std::string(200, 'y')}, {"show_alert", true}}},
  };
  for (const auto& c : cases) {
    AnswerCallbackRequest request{kToken, "cb-1", c.text, c.showAlert};
    const auto result =
        await<SendResult>([&](auto done) { client.answerCallbackQuery(request, done); });
    EXPECT_TRUE(result.ok);
    EXPECT_EQ(last("answerCallbackQuery").json, c.expected);
  }
}

}  // namespace
}  // namespace velmora::telegram
