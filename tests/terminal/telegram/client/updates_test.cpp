/*
 * Tests polling for updates, finding a chat, and testing the connection, built on getUpdates,
 * getMe and sendMessage. UpdatesTest wraps each operation in await, so the virtual loop runs until
 * its callback fires. Discovery reads one batch of updates without acknowledging any and takes the
 * first message from a chat it accepts. The connection test reads the bot with getMe, then posts a
 * fixed confirmation to the chat, and reports whichever step failed.
 */
#include <gmock/gmock.h>

#include "tests/terminal/telegram/client/client_fixture.hpp"

namespace velmora::telegram {
namespace {

using testing::BotApiAnswer;

// The chat sits under the given kind, such as "message" or "edited_message", so discovery meets
// the same chat shape under different keys.
Json messageUpdate(int updateId, const char* kind, Json chat) {
  return Json{{"update_id", updateId}, {kind, {{"message_id", 1}, {"chat", std::move(chat)}}}};
}

class UpdatesTest : public ClientTest {
 protected:
  UpdatesResult poll(GetUpdatesRequest request) {
    return await<UpdatesResult>([&](auto done) { client.getUpdates(request, done); });
  }
  ChatDiscoveryResult discover() {
    return await<ChatDiscoveryResult>([&](auto done) { client.discoverChatId(kToken, done); });
  }
  ConnectionTestResult testConnection() {
    return await<ConnectionTestResult>(
        [&](auto done) { client.testConnection(kToken, kChat, done); });
  }
};

TEST_F(UpdatesTest, GetUpdatesAsksWithItsThreeParameters) {
  const Json list = Json::array({Json{{"update_id", 5}}, Json{{"update_id", 6}}});
  api.script("getUpdates", BotApiAnswer::updates(list));
  // 41, 0 and 100 are sent as the offset, timeout and limit query parameters of a GET, and the
  // list comes back unchanged.
  const auto result = poll(GetUpdatesRequest{kToken, 41, 0, 100});
  ASSERT_TRUE(result.ok) << result.error.value_or("");
  EXPECT_EQ(Json(result.result), list);
  const auto sent = api.requests("getUpdates").at(0);
  EXPECT_EQ(sent.httpMethod, "GET");
  EXPECT_EQ(sent.query, (std::map<std::string, std::string>{
                            {"offset", "41"}, {"timeout", "0"}, {"limit", "100"}}));
}

TEST_F(UpdatesTest, GetUpdatesFailures) {
  struct Case {
    const char* name;
    BotApiAnswer answer;
    std::string error;
  };
  // A description is passed on as it stands. An ok answer whose result is not a list gives the
  // generic text, and a hang past the 2 s poll time-out gives "Poll timeout".
  const Case cases[] = {
      {"description", BotApiAnswer::failure("Conflict: terminated by other getUpdates", 409),
       "Conflict: terminated by other getUpdates"},
      {"result not a list", BotApiAnswer::ok(Json::object()), "getUpdates error"},
      {"not JSON", BotApiAnswer::notJson(), "Response is not valid JSON"},
      {"hang", BotApiAnswer::hang(std::chrono::seconds(30)), "Poll timeout"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    api.script("getUpdates", c.answer);
    const auto result = poll(GetUpdatesRequest{kToken});
    EXPECT_FALSE(result.ok);
    EXPECT_TRUE(result.result.empty());
    EXPECT_EQ(result.error, c.error);
  }
}

TEST_F(UpdatesTest, DiscoverChatIdTakesTheFirstMessageOfAWritableChat) {
  // Update 1 has no message, 2 is only an edit and 3's chat type is not accepted. So update 4's
  // supergroup is taken ahead of the private chat in update 5, and its 80-character title is cut
  // to 60.
  api.script(
      "getUpdates",
      BotApiAnswer::updates(Json::array({
          Json{{"update_id", 1}, {"callback_query", {{"id", "cb"}}}},
          messageUpdate(2, "edited_message", {{"id", 5}, {"type", "private"}}),
          messageUpdate(3, "message", {{"id", 9}, {"type", "weird"}}),
          messageUpdate(4, "message",
                        {{"id", -100777}, {"type", "supergroup"}, {"title", std::string(80, 'T')}}),
          messageUpdate(5, "message", {{"id", 42}, {"type", "private"}, {"username", "karim"}}),
      })));
  const auto found = discover();
  ASSERT_TRUE(found.ok) << found.error.value_or("");
  EXPECT_EQ(found.chatId, "-100777");
  EXPECT_EQ(found.chatTitle, std::string(60, 'T'));
  // Nothing is acknowledged while looking.
  EXPECT_EQ(
      api.requests("getUpdates").at(0).query,
      (std::map<std::string, std::string>{{"offset", "0"}, {"timeout", "0"}, {"limit", "10"}}));
}

TEST_F(UpdatesTest, DiscoverChatIdCases) {
  struct Case {
    const char* name;
    Json updates;
    bool ok;
    std::optional<std::string> chatId;
    std::optional<std::string> title;
  };
  // Channel posts count and a private chat uses its username as the title. Edits, button presses,
  // an empty batch and a message without a chat give no result.
  const Case cases[] = {
      {"edited messages and button presses only",
       Json::array({messageUpdate(1, "edited_message", {{"id", 5}, {"type", "group"}}),
                    Json{{"update_id", 2}, {"callback_query", {{"id", "x"}}}}}),
       false, std::nullopt, std::nullopt},
      {"empty", Json::array(), false, std::nullopt, std::nullopt},
      {"private with username",
       Json::array(
           {messageUpdate(1, "message", {{"id", 42}, {"type", "private"}, {"username", "karim"}})}),
       true, std::string("42"), std::string("karim")},
      {"channel post",
       Json::array({messageUpdate(1, "channel_post",
                                  {{"id", -1001}, {"type", "channel"}, {"title", "Caisse"}})}),
       true, std::string("-1001"), std::string("Caisse")},
      {"no chat", Json::array({Json{{"update_id", 1}, {"message", {{"text", "hi"}}}}}), false,
       std::nullopt, std::nullopt},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    api.script("getUpdates", BotApiAnswer::updates(c.updates));
    const auto found = discover();
    EXPECT_EQ(found.ok, c.ok);
    EXPECT_EQ(found.chatId, c.chatId);
    EXPECT_EQ(found.chatTitle, c.title);
    if (!c.ok) {
      EXPECT_EQ(found.error, "Aucun message reçu. Envoyez un message au bot puis réessayez.");
    }
  }
}

// The poll's own error is passed on in place of the no-message text.
TEST_F(UpdatesTest, DiscoverChatIdPassesOnAFailedPoll) {
  api.script("getUpdates", BotApiAnswer::failure("Unauthorized", 401));
  const auto found = discover();
  EXPECT_FALSE(found.ok);
  EXPECT_EQ(found.error, "Unauthorized");
}

TEST_F(UpdatesTest, TestConnectionReadsTheBotAndSendsTheConfirmation) {
  const auto result = testConnection();
  EXPECT_TRUE(result.ok);
  EXPECT_EQ(result.botUsername, "velmora_test_bot");
  const auto me = api.requests("getMe").at(0);
  // getMe is posted with an empty JSON object as its body.
  EXPECT_EQ(me.httpMethod, "POST");
  EXPECT_EQ(me.json, Json::object());
  const auto sent = api.requests("sendMessage").at(0).json;
  EXPECT_EQ(sent["chat_id"], kChat);
  EXPECT_EQ(sent["text"], "✅ <b>velmora POS</b> — Connexion Telegram confirmée.");
}

// When getMe fails, nothing is sent and no username comes back. When getMe succeeds but the send
// fails, the username is still reported along with the send's error.
TEST_F(UpdatesTest, TestConnectionFailures) {
  api.script("getMe", BotApiAnswer::failure("Unauthorized", 401));
  auto result = testConnection();
  EXPECT_FALSE(result.ok);
  EXPECT_EQ(result.error, "Unauthorized");
  EXPECT_FALSE(result.botUsername.has_value());
  EXPECT_EQ(api.count("sendMessage"), 0u);

  api.script("sendMessage", BotApiAnswer::failure("Bad Request: chat not found"));
  result = testConnection();
  EXPECT_FALSE(result.ok);
  EXPECT_EQ(result.botUsername, "velmora_test_bot");
  EXPECT_EQ(result.error, "Bad Request: chat not found");
  // Only the message counted on the breaker.
  EXPECT_EQ(client.getCircuitSnapshot().failureCount, 1);
}

}  // namespace
}  // namespace velmora::telegram
