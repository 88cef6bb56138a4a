#pragma once

#include <gtest/gtest.h>

#include <deque>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "terminal/runtime/worker_pool.hpp"
#include "terminal/telegram/outbox.hpp"
#include "terminal/telegram/telegram_client.hpp"
#include "tests/support/fake_bot_api.hpp"
#include "tests/support/manual_clock.hpp"
#include "tests/support/temp_dir.hpp"

namespace velmora::telegram {

inline constexpr const char* kToken = "7012345678:AAHoutboxTokenNeverOnDisk_0123456789abc";
inline constexpr const char* kChat = "-100987654";

inline AlertPayload alert(std::string dedupeKey, std::string priority = "normal",
                          std::string type = "new_order") {
  AlertPayload p;
  p.type = std::move(type);
  p.priority = std::move(priority);
  p.text = "<b>" + dedupeKey + "</b>";
  p.dedupeKey = std::move(dedupeKey);
  p.occurredAt = "2025-01-15T00:30:00.000Z";
  return p;
}

inline BotConnection connection() {
  return BotConnection{kToken, kChat};
}

// A sender that answers on the loop from its script (success when the script is empty), or holds
// answers back until the test lets them go: for the outbox's own rules, without HTTP.
class ScriptedSender final : public MessageSender {
 public:
  explicit ScriptedSender(runtime::EventLoop& loop) : loop_(loop) {}

  void sendMessage(SendMessageRequest request, SendCallback done) override {
    sent.push_back(request);
    SendResult result;
    if (!script.empty()) {
      result = script.front();
      script.pop_front();
    } else {
      result.ok = true;
      result.httpStatus = 200;
    }
    if (holdAnswers) {
      held.emplace_back(std::move(done), std::move(result));
    } else {
      loop_.post([done = std::move(done), result] { done(result); });
    }
  }

  void fail(int times, std::string error = "Bad Request: chat not found") {
    SendResult r;
    r.error = std::move(error);
    r.httpStatus = 400;
    for (int i = 0; i < times; ++i) script.push_back(r);
  }

  void releaseHeld() {
    for (auto& [done, result] : held) loop_.post([done, result] { done(result); });
    held.clear();
  }

  std::vector<std::string> sentTexts() const {
    std::vector<std::string> texts;
    for (const auto& r : sent) texts.push_back(r.text);
    return texts;
  }

  std::vector<SendMessageRequest> sent;
  std::deque<SendResult> script;
  bool holdAnswers = false;
  std::vector<std::pair<SendCallback, SendResult>> held;

 private:
  runtime::EventLoop& loop_;
};

// Jitter fixed at the middle: every retry wait is exactly its base.
// Real-time cap on waiting for answers from worker threads: generous, for loaded machines and
// sanitizer builds.
inline constexpr int kAnswerWaitMs = 60'000;

inline RandomSource noJitter() {
  return [] { return 0.5; };
}

// The outbox on a scripted sender, in virtual time, without a store.
class OutboxTest : public ::testing::Test {
 protected:
  testing::VirtualTime vt;
  ScriptedSender sender{vt.loop};
  TelegramOutbox outbox{vt.loop, sender, nullptr, noJitter()};
};

// Moves virtual time forward timer by timer and, after each, waits (in real time) until no send
// is out, so answers from worker threads land at the virtual moment their request went.
inline void runFor(testing::VirtualTime& vt, const TelegramOutbox& outbox, runtime::Millis ms) {
  const runtime::Millis end = vt.clock.nowMs() + ms;
  const auto settle = [&] {
    ASSERT_TRUE(
        vt.runUntil([&] { return outbox.getOutboxStats().processingCount == 0; }, kAnswerWaitMs))
        << "a send never came back";
  };
  for (;;) {
    settle();
    const auto due = vt.loop.nextTimerDue();
    if (!due || *due > end) break;
    if (*due > vt.clock.nowMs()) vt.clock.set(*due);
    vt.runReady();
  }
  vt.clock.set(end);
  vt.runReady();
  settle();
}

// The whole chain: outbox, real client on libcurl, the fake Bot API, and the store on a file.
class OutboxEndToEndTest : public ::testing::Test {
 protected:
  static TelegramClientOptions fakeApi(const std::string& base) {
    TelegramClientOptions options;
    options.apiBase = base;
    options.jsonTimeoutMs = 2'000;
    return options;
  }
  void runFor(runtime::Millis ms) { velmora::telegram::runFor(vt, outbox, ms); }
  testing::TempDir dir;
  testing::VirtualTime vt;
  CircuitBreaker breaker;
  CurlHttpTransport transport;
  runtime::WorkerPool pool{3};
  testing::FakeBotApi api;
  TelegramClient client{vt.loop, pool, transport, breaker, fakeApi(api.baseUrl())};
  TelegramOutboxStore store{vt.loop, dir / "velmora-telegram-v1.sqlite"};
  TelegramOutbox outbox{vt.loop, client, &store, noJitter()};
};

}  // namespace velmora::telegram
