#pragma once

#include <gtest/gtest.h>

#include <functional>
#include <optional>
#include <string>

#include "terminal/runtime/worker_pool.hpp"
#include "terminal/telegram/telegram_client.hpp"
#include "tests/support/fake_bot_api.hpp"
#include "tests/support/manual_clock.hpp"

namespace velmora::telegram {

// A real client (libcurl on a worker pool) against the fake Bot API, its loop in virtual time,
// with a breaker of its own. Time-outs are cut to 2 s: a hanging answer costs little, yet a loaded
// machine still gets its ordinary answers in time.
class ClientTest : public ::testing::Test {
 protected:
  static constexpr const char* kToken = "7012345678:AAHfakeTokenForTestsOnly_abcdefghijklmn";
  static constexpr const char* kChat = "-100123456";
  static constexpr int kAnswerWaitMs = 60'000;

  static TelegramClientOptions shortTimeouts(const std::string& base) {
    TelegramClientOptions options;
    options.apiBase = base;
    options.jsonTimeoutMs = 2'000;
    options.uploadTimeoutMs = 2'000;
    options.pollTimeoutMs = 2'000;
    return options;
  }

  // Starts an operation and runs the loop until its answer is back.
  // The wait is real time and generous: a loaded machine under sanitizers decodes a 14 MB
  // upload slowly. An answer that comes after giving up lands in shared state, not on the stack.
  template <class Result>
  Result await(const std::function<void(std::function<void(Result)>)>& start) {
    auto out = std::make_shared<std::optional<Result>>();
    start([out](Result r) { *out = std::move(r); });
    EXPECT_TRUE(vt.runUntil([&] { return out->has_value(); }, kAnswerWaitMs)) << "no answer";
    return out->value_or(Result{});
  }

  // The latest request of a method, or an empty one (and a failure) when none came.
  testing::BotApiRequest last(const std::string& method) {
    auto all = api.requests(method);
    if (all.empty()) {
      ADD_FAILURE() << "no " << method << " request";
      return {};
    }
    return all.back();
  }

  SendResult send(std::string text = "Bonjour") {
    SendMessageRequest request;
    request.botToken = kToken;
    request.chatId = kChat;
    request.text = std::move(text);
    return await<SendResult>([&](auto done) { client.sendMessage(request, done); });
  }

  testing::VirtualTime vt;
  CircuitBreaker breaker;
  CurlHttpTransport transport;
  runtime::WorkerPool pool{3};
  // Declared after the pool: it goes first, releasing any hanging answer so the pool can join.
  testing::FakeBotApi api;
  TelegramClient client{vt.loop, pool, transport, breaker, shortTimeouts(api.baseUrl())};
};

}  // namespace velmora::telegram
