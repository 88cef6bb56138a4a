/*
 * Tests the breaker on its own and inside the Telegram client. The standalone tests drive
 * allowRequest, recordFailure and recordSuccess with explicit millisecond times and read
 * snapshot() after each step. The client tests use ClientTest's fake Bot API and virtual clock:
 * they open the breaker with five scripted server errors, then check which calls are refused
 * without reaching the API. Message and upload sends count towards opening and are refused while
 * it is open, whereas callback answers and polls do neither.
 */
#include "terminal/telegram/circuit_breaker.hpp"

#include <gtest/gtest.h>

#include "tests/terminal/telegram/client/client_fixture.hpp"

namespace velmora::telegram {
namespace {

using testing::BotApiAnswer;

constexpr runtime::Millis kT0 = 1'000'000;

// Four failures leave it closed. The fifth opens it with nextProbeAt at lastFailureAt plus 30000
// ms, here kT0 + 10 + 30000.
TEST(CircuitBreaker, OpensAtTheFifthFailureAndProbesAfterThirtySeconds) {
  CircuitBreaker b;
  for (int i = 0; i < 4; ++i) {
    ASSERT_TRUE(b.allowRequest(kT0 + i));
    b.recordFailure(kT0 + i);
  }
  EXPECT_EQ(b.snapshot().state, "CLOSED");
  EXPECT_EQ(b.snapshot().failureCount, 4);
  EXPECT_FALSE(b.snapshot().nextProbeAt.has_value());

  b.recordFailure(kT0 + 10);
  auto snap = b.snapshot();
  EXPECT_EQ(snap.state, "OPEN");
  EXPECT_EQ(snap.failureCount, 5);
  EXPECT_EQ(snap.lastFailureAt, kT0 + 10);
  EXPECT_EQ(snap.nextProbeAt, kT0 + 10 + 30'000);

  // One millisecond short of nextProbeAt it stays open; reaching nextProbeAt exactly moves it to
  // half-open.
  EXPECT_FALSE(b.allowRequest(kT0 + 10 + 29'999));
  EXPECT_EQ(b.snapshot().state, "OPEN");
  EXPECT_TRUE(b.allowRequest(kT0 + 10 + 30'000));
  EXPECT_EQ(b.snapshot().state, "HALF_OPEN");
  // Half-open lets every request through, not only one probe.
  EXPECT_TRUE(b.allowRequest(kT0 + 10 + 30'001));
  EXPECT_TRUE(b.allowRequest(kT0 + 10 + 30'002));
}

// Five failures at kT0 put the probe at kT0 + 30000. Failing again at kT0 + 30500 reopens it with
// the next probe at kT0 + 60500, so kT0 + 59999 is still refused.
TEST(CircuitBreaker, AFailedProbeReopensAtOnceForAnotherPeriod) {
  CircuitBreaker b;
  for (int i = 0; i < 5; ++i) b.recordFailure(kT0);
  ASSERT_TRUE(b.allowRequest(kT0 + 30'000));
  b.recordFailure(kT0 + 30'500);
  const auto snap = b.snapshot();
  EXPECT_EQ(snap.state, "OPEN");
  EXPECT_EQ(snap.failureCount, 6);  // not reset by half-opening
  EXPECT_EQ(snap.nextProbeAt, kT0 + 30'500 + 30'000);
  EXPECT_FALSE(b.allowRequest(kT0 + 59'999));
}

TEST(CircuitBreaker, SuccessClosesAndForgets) {
  CircuitBreaker b;
  for (int i = 0; i < 5; ++i) b.recordFailure(kT0);
  ASSERT_TRUE(b.allowRequest(kT0 + 30'000));
  b.recordSuccess();
  const auto snap = b.snapshot();
  EXPECT_EQ(snap.state, "CLOSED");
  EXPECT_EQ(snap.failureCount, 0);
  EXPECT_FALSE(snap.lastFailureAt.has_value());
  EXPECT_FALSE(snap.nextProbeAt.has_value());
  // A success in between means four more failures do not open it.
  for (int i = 0; i < 4; ++i) b.recordFailure(kT0 + 40'000);
  // The count restarted at zero, so four failures leave it at 4, one short of opening.
  EXPECT_TRUE(b.allowRequest(kT0 + 40'001));
}

class ClientBreakerTest : public ClientTest {
 protected:
  // Exactly five server errors are scripted, so later sends get the fake API's ordinary answer, as
  // the probe test relies on.
  void failFiveSends() {
    api.scriptTimes("sendMessage", BotApiAnswer::serverError(), 5);
    for (int i = 0; i < 5; ++i) ASSERT_FALSE(send().ok);
    ASSERT_EQ(client.getCircuitSnapshot().state, "OPEN");
  }
};

// At 29 s after the fifth failure the send is refused before any HTTP request: status and duration
// are 0 and the API has still seen only 5 sends.
TEST_F(ClientBreakerTest, SixthSendWithinThirtySecondsGoesNowhere) {
  failFiveSends();
  vt.advance(29'000);
  const auto refused = send();
  EXPECT_FALSE(refused.ok);
  EXPECT_EQ(refused.error, "Circuit open — Telegram API temporarily suspended");
  EXPECT_EQ(refused.httpStatus, 0);
  EXPECT_EQ(refused.durationMs, 0);
  EXPECT_EQ(api.count("sendMessage"), 5u);

  // Uploads are refused the same way, animations and videos with the short text.
  SendPhotoRequest photo{.botToken = kToken, .chatId = kChat, .photoBase64 = "aGVsbG8="};
  EXPECT_EQ(await<SendResult>([&](auto done) { client.sendPhoto(photo, done); }).error,
            "Circuit open — Telegram API temporarily suspended");
  SendMediaRequest gif{.botToken = kToken, .chatId = kChat, .mediaBase64 = "aGVsbG8="};
  EXPECT_EQ(await<SendResult>([&](auto done) { client.sendAnimation(gif, done); }).error,
            "Circuit open");
  EXPECT_EQ(await<SendResult>([&](auto done) { client.sendVideo(gif, done); }).error,
            "Circuit open");
  // total() counts requests of every method, so none of the three uploads reached the API.
  EXPECT_EQ(api.total(), 5u);
}

// At exactly 30 s the half-open breaker lets the send through; it succeeds, which closes the
// breaker and resets the count.
TEST_F(ClientBreakerTest, ProbeAfterThirtySecondsClosesOnSuccess) {
  failFiveSends();
  vt.advance(30'000);
  const auto probe = send();
  EXPECT_TRUE(probe.ok);
  EXPECT_EQ(api.count("sendMessage"), 6u);
  const auto snap = client.getCircuitSnapshot();
  EXPECT_EQ(snap.state, "CLOSED");
  EXPECT_EQ(snap.failureCount, 0);
}

TEST_F(ClientBreakerTest, FailedProbeReopensForAnotherThirtySeconds) {
  failFiveSends();
  vt.advance(30'000);
  // A 403 counts as a failure just as a server error does.
  api.script("sendMessage", BotApiAnswer::failure("Forbidden: bot was kicked", 403));
  EXPECT_FALSE(send().ok);
  const auto snap = client.getCircuitSnapshot();
  EXPECT_EQ(snap.state, "OPEN");
  EXPECT_EQ(snap.nextProbeAt, vt.clock.nowMs() + 30'000);
  EXPECT_EQ(send().error, "Circuit open — Telegram API temporarily suspended");
  EXPECT_EQ(api.count("sendMessage"), 6u);
}

// Six failures of each kind, more than the five that open it, leave the breaker closed with a
// count of zero.
TEST_F(ClientBreakerTest, CallbackAnswersAndPollsNeverMoveIt) {
  api.setStanding("answerCallbackQuery", BotApiAnswer::serverError());
  api.setStanding("getUpdates", BotApiAnswer::failure("Conflict", 409));
  for (int i = 0; i < 6; ++i) {
    AnswerCallbackRequest answer{.botToken = kToken, .callbackQueryId = "cb"};
    EXPECT_FALSE(
        await<SendResult>([&](auto done) { client.answerCallbackQuery(answer, done); }).ok);
    GetUpdatesRequest poll{kToken};
    EXPECT_FALSE(await<UpdatesResult>([&](auto done) { client.getUpdates(poll, done); }).ok);
  }
  const auto snap = client.getCircuitSnapshot();
  EXPECT_EQ(snap.state, "CLOSED");
  EXPECT_EQ(snap.failureCount, 0);

  // Nor do they get refused while it is open.
  failFiveSends();
  // With the standing 409 removed, the poll succeeds while the breaker is open, showing polls are
  // not refused.
  api.clearStanding("getUpdates");
  GetUpdatesRequest poll{kToken};
  EXPECT_TRUE(await<UpdatesResult>([&](auto done) { client.getUpdates(poll, done); }).ok);
}

// Five failed video uploads open the breaker just as five failed messages do.
TEST_F(ClientBreakerTest, UploadFailuresCountToo) {
  api.setStanding("sendVideo", BotApiAnswer::serverError());
  SendMediaRequest video{.botToken = kToken, .chatId = kChat, .mediaBase64 = "AAAA"};
  for (int i = 0; i < 5; ++i) {
    EXPECT_FALSE(await<SendResult>([&](auto done) { client.sendVideo(video, done); }).ok);
  }
  EXPECT_EQ(client.getCircuitSnapshot().state, "OPEN");
}

}  // namespace
}  // namespace velmora::telegram
