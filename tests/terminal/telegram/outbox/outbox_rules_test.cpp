/*
 * Checks the outbox's queueing rules on a scripted sender, in virtual time, without HTTP or a
 * store. Enqueue only records an item. Drains armed on the loop send up to three items at a time,
 * ordered by priority then age, at least 500 ms apart. Each failure schedules a growing, jittered
 * retry, and the fourth failure makes a dead letter. Other tests cover duplicate keys, the
 * 200-item cap and its eviction order, the capped dead-letter list and its requeue, clearing the
 * queue, and the network-online event.
 */
#include <gmock/gmock.h>

#include "terminal/runtime/moments.hpp"

#include "tests/terminal/telegram/outbox/outbox_fixture.hpp"

namespace velmora::telegram {
namespace {

using ::testing::ElementsAre;

TEST_F(OutboxTest, EnqueueReturnsBeforeAnythingIsSent) {
  EXPECT_TRUE(outbox.enqueueMessage(alert("order-1"), connection()));
  EXPECT_TRUE(sender.sent.empty());
  EXPECT_EQ(outbox.getOutboxStats().queueLength, 1u);
  const auto& item = outbox.queue().at(0);
  // An id is "q_", thirteen digits, "_" and six lowercase base-36 characters.
  EXPECT_THAT(item.id, ::testing::MatchesRegex("q_[0-9]{13}_[0-9a-z]{6}"));
  EXPECT_EQ(item.attempts, 0);
  EXPECT_EQ(item.enqueuedAt, vt.clock.nowMs());
  // nextRetryAt equal to enqueuedAt makes the item due at once.
  EXPECT_EQ(item.nextRetryAt, vt.clock.nowMs());

  // The first drain runs only when the loop turns; the sender posts its answer, which the runReady
  // below delivers.
  vt.advance(0);
  ASSERT_EQ(sender.sent.size(), 1u);
  const auto& request = sender.sent[0];
  EXPECT_EQ(request.botToken, kToken);
  EXPECT_EQ(request.chatId, kChat);
  EXPECT_EQ(request.text, "<b>order-1</b>");
  EXPECT_EQ(request.parseMode, "HTML");
  EXPECT_TRUE(request.disableWebPagePreview);
  vt.runReady();
  const auto stats = outbox.getOutboxStats();
  EXPECT_EQ(stats.queueLength, 0u);
  EXPECT_EQ(stats.successCount, 1u);
  EXPECT_EQ(stats.lastSentAt, runtime::toIsoUtc(vt.clock.nowMs()));
}

TEST_F(OutboxTest, KeyboardRowsBecomeButtons) {
  AlertPayload p = alert("chk-1");
  p.inlineKeyboard =
      InlineKeyboard{{InlineButton{"✅ Fait", std::string("chk:done:1"), std::nullopt}},
                     {InlineButton{"Ouvrir", std::nullopt, std::string("https://example.test")}}};
  ASSERT_TRUE(outbox.enqueueMessage(p, connection()));
  vt.advance(0);
  ASSERT_EQ(sender.sent.size(), 1u);
  // The markup is compared as text, so key order inside each button matters: callback_data before
  // text, and text before url.
  EXPECT_EQ(replyMarkupText(sender.sent[0].inlineKeyboard),
            R"({"inline_keyboard":[[{"callback_data":"chk:done:1","text":"✅ Fait"}],)"
            R"([{"text":"Ouvrir","url":"https://example.test"}]]})");
}

TEST_F(OutboxTest, SameDedupeKeyIsRefusedWhileWaitingAndWhileInFlight) {
  sender.holdAnswers = true;
  ASSERT_TRUE(outbox.enqueueMessage(alert("order-7"), connection()));
  EXPECT_FALSE(outbox.enqueueMessage(alert("order-7"), connection()));
  vt.advance(0);
  ASSERT_EQ(outbox.getOutboxStats().processingCount, 1u);
  // Still refused while the send is out, whatever the priority.
  EXPECT_FALSE(outbox.enqueueMessage(alert("order-7", "critical"), connection()));
  EXPECT_EQ(outbox.getOutboxStats().queueLength, 1u);

  sender.releaseHeld();
  vt.runReady();
  EXPECT_EQ(outbox.getOutboxStats().successCount, 1u);
  // Once sent, the key is free again.
  EXPECT_TRUE(outbox.enqueueMessage(alert("order-7"), connection()));
}

TEST_F(OutboxTest, FullQueueEvictsTheFirstOfTheWorstPriority) {
  for (int i = 0; i < 200; ++i) {
    ASSERT_TRUE(outbox.enqueueMessage(alert("low-" + std::to_string(i), "low"), connection()));
  }
  // The queue is full at 200, and a new low item can't evict another low one.
  EXPECT_FALSE(outbox.enqueueMessage(alert("low-new", "low"), connection()));
  // crit evicts the oldest item of the lowest rank, low-0.
  EXPECT_TRUE(outbox.enqueueMessage(alert("crit", "critical"), connection()));
  const auto& queue = outbox.queue();
  ASSERT_EQ(queue.size(), 200u);
  EXPECT_EQ(queue.front().payload.dedupeKey, "low-1");
  EXPECT_EQ(queue.back().payload.dedupeKey, "crit");
  EXPECT_FALSE(outbox.enqueueMessage(alert("low-new", "low"), connection()));
  // An unknown priority ranks below "low": it can't make room.
  EXPECT_FALSE(outbox.enqueueMessage(alert("odd", "urgent"), connection()));
  // normal outranks low, so low-1 goes and low-2 is now at the front.
  EXPECT_TRUE(outbox.enqueueMessage(alert("normal-1", "normal"), connection()));
  EXPECT_EQ(outbox.queue().front().payload.dedupeKey, "low-2");
}

TEST_F(OutboxTest, RefusedDuplicateDoesNotEvictAnything) {
  for (int i = 0; i < 199; ++i) {
    ASSERT_TRUE(outbox.enqueueMessage(alert("low-" + std::to_string(i), "low"), connection()));
  }
  ASSERT_TRUE(outbox.enqueueMessage(alert("crit", "critical"), connection()));
  // The duplicate is refused before any eviction, so low-0 stays.
  EXPECT_FALSE(outbox.enqueueMessage(alert("crit", "critical"), connection()));
  EXPECT_EQ(outbox.queue().front().payload.dedupeKey, "low-0");
}

TEST_F(OutboxTest, ItemsBeingSentAreNotEvicted) {
  sender.holdAnswers = true;
  ASSERT_TRUE(outbox.enqueueMessage(alert("low-sending", "low"), connection()));
  vt.advance(0);
  ASSERT_EQ(outbox.getOutboxStats().processingCount, 1u);
  for (int i = 0; i < 199; ++i) {
    ASSERT_TRUE(outbox.enqueueMessage(alert("low-" + std::to_string(i), "low"), connection()));
  }
  // The in-flight item is the oldest low one, yet crit evicts low-0, the oldest item not being
  // sent.
  ASSERT_TRUE(outbox.enqueueMessage(alert("crit", "critical"), connection()));
  const auto& queue = outbox.queue();
  EXPECT_TRUE(std::any_of(queue.begin(), queue.end(),
                          [](const QueueItem& q) { return q.payload.dedupeKey == "low-sending"; }));
  EXPECT_FALSE(std::any_of(queue.begin(), queue.end(),
                           [](const QueueItem& q) { return q.payload.dedupeKey == "low-0"; }));
}

TEST_F(OutboxTest, DrainSendsThreeByPriorityThenAge) {
  sender.holdAnswers = true;
  // The enqueue order differs from the priority order, so the drain's sort becomes visible;
  // "urgent" is not a known priority.
  for (const auto& [key, priority] :
       std::vector<std::pair<std::string, std::string>>{{"a-low", "low"},
                                                        {"b-normal", "normal"},
                                                        {"c-critical", "critical"},
                                                        {"d-high", "high"},
                                                        {"e-low", "low"},
                                                        {"f-whatever", "urgent"}}) {
    ASSERT_TRUE(outbox.enqueueMessage(alert(key, priority), connection()));
    vt.clock.advance(1);  // distinct ages
  }
  // One drain sends three items, critical then high then normal; the rest waits.
  vt.advance(0);
  EXPECT_THAT(sender.sentTexts(),
              ElementsAre("<b>c-critical</b>", "<b>d-high</b>", "<b>b-normal</b>"));
  EXPECT_EQ(outbox.getOutboxStats().processingCount, 3u);

  // Another drain while those are out picks none of them again.
  outbox.drainOutbox();
  // a-low goes before e-low because it is older, and the unknown priority comes last.
  EXPECT_THAT(sender.sentTexts(),
              ElementsAre("<b>c-critical</b>", "<b>d-high</b>", "<b>b-normal</b>", "<b>a-low</b>",
                          "<b>e-low</b>", "<b>f-whatever</b>"));
}

TEST_F(OutboxTest, DrainsStartAtLeastHalfASecondApart) {
  sender.holdAnswers = true;
  for (int i = 0; i < 5; ++i) {
    ASSERT_TRUE(outbox.enqueueMessage(alert("k" + std::to_string(i)), connection()));
  }
  vt.advance(0);
  ASSERT_EQ(sender.sent.size(), 3u);
  sender.releaseHeld();
  vt.runReady();  // all three settle: the two left call for a drain
  // The second drain may not start until 500 ms after the first.
  vt.advance(499);
  EXPECT_EQ(sender.sent.size(), 3u);
  vt.advance(1);
  EXPECT_EQ(sender.sent.size(), 5u);
}

TEST_F(OutboxTest, RetryWaitsGrowWithJitter) {
  struct Case {
    double random;
    std::vector<runtime::Millis> waits;  // after the first, second and third failure
  };
  // The expected waits fit base × (0.7 + 0.6 × random), rounded down, with a base of 6 s that
  // doubles per failure. For example, 6,000 × 0.7 = 4,200, and 6,000 × 1.299994 = 7,799.96, which
  // rounds down to 7,799.
  const Case cases[] = {
      {0.5, {6'000, 12'000, 24'000}},
      {0.0, {4'200, 8'400, 16'800}},
      {0.99999, {7'799, 15'599, 31'199}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.random);
    testing::VirtualTime time;
    ScriptedSender failing{time.loop};
    failing.fail(4);
    TelegramOutbox box(time.loop, failing, nullptr, [r = c.random] { return r; });
    ASSERT_TRUE(box.enqueueMessage(alert("x"), connection()));
    time.advance(0);
    for (const auto wait : c.waits) {
      time.runReady();
      ASSERT_EQ(box.queue().size(), 1u);
      const runtime::Millis failedAt = time.clock.nowMs();
      // failedAt is taken after runReady has delivered the failure, so the difference is the wait
      // alone.
      EXPECT_EQ(box.queue()[0].nextRetryAt - failedAt, wait);
      time.advance(wait + 100);  // the retry goes out on the drain 100 ms after it is due
    }
    time.runReady();
    // The fourth failure, after three waits, makes the dead letter.
    EXPECT_EQ(box.getDeadLetters().size(), 1u);
  }
}

TEST_F(OutboxTest, WithEverythingWaitingTheNextDrainRuns100MsAfterTheEarliestRetry) {
  sender.fail(2);
  ASSERT_TRUE(outbox.enqueueMessage(alert("first"), connection()));
  vt.clock.advance(1'000);
  ASSERT_TRUE(outbox.enqueueMessage(alert("second"), connection()));
  // Both items go in one drain at t = 1,000 and fail there, so both retries fall due 6 s later.
  vt.advance(0);
  vt.runReady();
  ASSERT_EQ(sender.sent.size(), 2u);
  const runtime::Millis earliest =
      std::min(outbox.queue()[0].nextRetryAt, outbox.queue()[1].nextRetryAt);
  EXPECT_EQ(earliest, vt.clock.nowMs() + 6'000);

  // Nothing is sent 99 ms past the due time.
  vt.advance(earliest + 99 - vt.clock.nowMs());
  EXPECT_EQ(sender.sent.size(), 2u);
  vt.advance(1);
  EXPECT_EQ(sender.sent.size(), 4u);  // both were due by then
}

TEST_F(OutboxTest, FourthFailureMakesADeadLetter) {
  sender.fail(4, "Forbidden: bot was blocked by the user");
  AlertPayload p = alert("stock-1", "high", "low_stock");
  ASSERT_TRUE(outbox.enqueueMessage(p, connection()));
  // Waits of 6, 12 and 24 s, plus 100 ms each, put the fourth attempt at 42.3 s, inside the
  // minute.
  runFor(vt, outbox, 60'000);
  ASSERT_EQ(sender.sent.size(), 4u);
  const auto letters = outbox.getDeadLetters();
  ASSERT_EQ(letters.size(), 1u);
  const auto& d = letters[0];
  EXPECT_EQ(d.totalAttempts, 4);
  EXPECT_EQ(d.lastError, "Forbidden: bot was blocked by the user");
  EXPECT_EQ(d.alertType, "low_stock");
  EXPECT_EQ(d.priority, "high");
  EXPECT_EQ(d.dedupeKey, "stock-1");
  EXPECT_EQ(d.occurredAt, p.occurredAt);
  const auto stats = outbox.getOutboxStats();
  EXPECT_EQ(stats.queueLength, 0u);
  // failCount counts given-up items, not failed attempts: here one item failed four times.
  EXPECT_EQ(stats.failCount, 1u);
  EXPECT_EQ(stats.successCount, 0u);
  EXPECT_EQ(stats.lastErrorSummary, "Forbidden: bot was blocked by the user");
}

TEST_F(OutboxTest, FailureWithoutErrorTextIsGivenUpAsMaxRetries) {
  // A default SendResult is a failure with no error text.
  for (int i = 0; i < 4; ++i) sender.script.push_back(SendResult{});
  ASSERT_TRUE(outbox.enqueueMessage(alert("x"), connection()));
  runFor(vt, outbox, 60'000);
  ASSERT_EQ(outbox.getDeadLetters().size(), 1u);
  EXPECT_EQ(outbox.getDeadLetters()[0].lastError, "Max retries exceeded");
  // The dead letter and the stats fill in the missing text with different defaults.
  EXPECT_EQ(outbox.getOutboxStats().lastErrorSummary, "Send failed");
}

TEST_F(OutboxTest, DeadLettersKeepTheLatestFifty) {
  // 4 × 52 scripted failures mean every attempt of every item fails.
  sender.fail(4 * 52);
  for (int i = 0; i < 52; ++i) {
    ASSERT_TRUE(outbox.enqueueMessage(alert("k" + std::to_string(i)), connection()));
  }
  // Thirty virtual minutes give all 52 items time to use their four attempts, at three per drain.
  runFor(vt, outbox, 30 * 60'000);
  const auto letters = outbox.getDeadLetters();
  // The list is capped at 50, while failCount still counts all 52; k0 and k1, the earliest
  // enqueued, are the ones dropped.
  ASSERT_EQ(letters.size(), 50u);
  EXPECT_EQ(outbox.getOutboxStats().failCount, 52u);
  for (const auto& d : letters) {
    EXPECT_NE(d.dedupeKey, "k0");
    EXPECT_NE(d.dedupeKey, "k1");
  }
}

TEST_F(OutboxTest, RequeuedDeadLettersArriveAsRetryNotices) {
  sender.fail(4);
  ASSERT_TRUE(outbox.enqueueMessage(alert("pf-1", "critical", "printer_failure"), connection()));
  runFor(vt, outbox, 60'000);
  ASSERT_EQ(outbox.getDeadLetters().size(), 1u);

  const BotConnection fresh{"7012345678:AAHanotherTokenAfterReconfig_0123456789", "-42"};
  // Requeue moves dead letters into the queue under the connection given here, not the one they
  // were queued with.
  outbox.requeueDeadLetters(fresh);
  EXPECT_TRUE(outbox.getDeadLetters().empty());
  ASSERT_EQ(outbox.queue().size(), 1u);
  const auto& item = outbox.queue()[0];
  EXPECT_THAT(item.id, ::testing::StartsWith("dlq_retry_"));
  // The new dedupe key adds "_retry_" and the requeue time, so it can't clash with the original
  // key.
  EXPECT_EQ(item.payload.dedupeKey, "pf-1_retry_" + std::to_string(vt.clock.nowMs()));
  EXPECT_EQ(item.payload.priority, "critical");
  runFor(vt, outbox, 1'000);
  ASSERT_EQ(sender.sent.size(), 5u);
  // The resend is a notice naming the alert type rather than the original text; the five sends are
  // the four failures plus this one.
  EXPECT_EQ(sender.sent.back().text, "🔄 [Retry] Alert type: printer_failure");
  EXPECT_EQ(sender.sent.back().botToken, fresh.botToken);
  EXPECT_EQ(sender.sent.back().chatId, "-42");
}

TEST_F(OutboxTest, ClearQueueEmptiesEverythingInMemory) {
  sender.holdAnswers = true;
  ASSERT_TRUE(outbox.enqueueMessage(alert("a"), connection()));
  ASSERT_TRUE(outbox.enqueueMessage(alert("b"), connection()));
  vt.advance(0);
  ASSERT_TRUE(outbox.enqueueMessage(alert("c"), connection()));
  // Clears the waiting item c and the two in flight from memory.
  outbox.clearQueue();
  auto stats = outbox.getOutboxStats();
  EXPECT_EQ(stats.queueLength, 0u);
  EXPECT_EQ(stats.processingCount, 0u);
  vt.advance(10'000);
  EXPECT_EQ(sender.sent.size(), 2u);  // the armed drain was dropped with the queue

  // Answers of the sends still out land without bringing anything back.
  sender.releaseHeld();
  vt.runReady();
  stats = outbox.getOutboxStats();
  // Their successes still count, and the queue stays empty.
  EXPECT_EQ(stats.successCount, 2u);
  EXPECT_EQ(stats.queueLength, 0u);
}

TEST_F(OutboxTest, OnlineEventDrainsAWaitingQueue) {
  sender.fail(1);
  ASSERT_TRUE(outbox.enqueueMessage(alert("a"), connection()));
  // The send goes at 0 and fails; its retry falls due at 6,000 and is sent at 6,100.
  vt.advance(600);
  ASSERT_EQ(sender.sent.size(), 1u);
  outbox.onNetworkOnline();
  vt.advance(600);
  EXPECT_EQ(sender.sent.size(), 1u);  // not due yet: the online event does not skip the wait
  vt.advance(6'000);
  // By 7,200 the retry has gone.
  EXPECT_EQ(sender.sent.size(), 2u);
}

}  // namespace
}  // namespace velmora::telegram
