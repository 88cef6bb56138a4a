/*
 * Checks that alerts queued in the outbox survive a hard kill of the process and are sent exactly
 * once after a restart. A forked child queues three alerts against a fake Telegram that never
 * answers. It waits until their records are written and all three requests are out, signals the
 * parent through a pipe, and idles. The parent kills it with SIGKILL, then builds a fresh client,
 * store and outbox on the same database file, and restores and drains twice.
 */
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <thread>

#include "terminal/telegram/telegram_db.hpp"
#include "tests/terminal/telegram/outbox/outbox_fixture.hpp"

namespace velmora::telegram {
namespace {

using testing::BotApiAnswer;

// There are three keys, matching the three sends one drain puts out, so all of them are in flight
// at the kill.
const std::vector<std::string> kKeys = {"order-41", "order-42", "stock-7"};

// The till before the crash: three alerts queued and on the wire to a Telegram that never
// answers, their records on disk; then it tells the parent and waits to be killed.
[[noreturn]] void queueAndWaitForTheKill(const std::filesystem::path& file, int pipeOut) {
  // Each failure path calls _exit with its own code, which the parent reports through the wait
  // status; _exit also keeps the forked child from running the test runner's exit handlers.
  try {
    testing::FakeBotApi silent;
    silent.setStanding("sendMessage", BotApiAnswer::hang(std::chrono::minutes(5)));
    testing::VirtualTime vt;
    CircuitBreaker breaker;
    CurlHttpTransport transport;
    runtime::WorkerPool pool{3};
    TelegramClientOptions options;
    options.apiBase = silent.baseUrl();
    // Ten minutes means the client gives up on no request before the five-minute hang or the kill.
    options.jsonTimeoutMs = 600'000;
    TelegramClient client(vt.loop, pool, transport, breaker, options);
    TelegramOutboxStore store(vt.loop, file);
    TelegramOutbox outbox(vt.loop, client, &store, noJitter());
    for (const auto& key : kKeys) {
      if (!outbox.enqueueMessage(alert(key), connection())) _exit(3);
    }
    bool written = false;
    store.afterWrites([&] { written = true; });
    // Waits until the store has written the queued records, so they are on disk before anything
    // else happens.
    if (!vt.runUntil([&] { return written; }, kAnswerWaitMs)) _exit(4);
    vt.advance(0);
    // All three requests must have reached the fake, so the kill lands while they are on the wire.
    if (!silent.waitFor("sendMessage", kKeys.size(), std::chrono::milliseconds(kAnswerWaitMs)))
      _exit(5);
    const char ready = 'r';
    if (write(pipeOut, &ready, 1) != 1) _exit(6);
    // Keeps the loop turning, as a live till would, until the SIGKILL arrives.
    for (;;) {
      vt.runReady();
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
  } catch (...) {
    _exit(2);
  }
}

TEST(OutboxKillRestart, QueuedAlertsSurviveAKillAndGoOutOnce) {
  testing::TempDir dir;
  const auto file = dir / kTelegramDatabaseFile;

  int fds[2];
  ASSERT_EQ(pipe(fds), 0);
  const pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    close(fds[0]);
    queueAndWaitForTheKill(file, fds[1]);
  }
  // The parent closes its write end so that read returns 0, instead of blocking, if the child dies
  // before writing.
  close(fds[1]);
  char ready = 0;
  const auto got = read(fds[0], &ready, 1);
  // The child is killed in every case, before the checks, so no child outlives a failed assertion
  // and waitpid always reaps it.
  kill(child, SIGKILL);
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  close(fds[0]);
  ASSERT_EQ(got, 1) << "the child stopped early, status " << status;
  ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL) << status;

  // The restarted till, on the same file, with Telegram reachable again.
  const auto restartAndDrain = [&](testing::FakeBotApi& api) {
    testing::VirtualTime vt;
    CircuitBreaker breaker;
    CurlHttpTransport transport;
    runtime::WorkerPool pool{3};
    TelegramClientOptions options;
    options.apiBase = api.baseUrl();
    TelegramClient client(vt.loop, pool, transport, breaker, options);
    TelegramOutboxStore store(vt.loop, file);
    TelegramOutbox outbox(vt.loop, client, &store, noJitter());
    std::optional<std::size_t> restored;
    outbox.restoreOutbox(connection(), [&](std::size_t n) { restored = n; });
    EXPECT_TRUE(vt.runUntil([&] { return restored.has_value(); }, kAnswerWaitMs));
    runFor(vt, outbox, 5'000);
    bool flushed = false;
    // Waits for the store's next writes, so the removals of sent records are on disk before the
    // next restart reads the file.
    store.afterWrites([&] { flushed = true; });
    EXPECT_TRUE(vt.runUntil([&] { return flushed; }, kAnswerWaitMs));
    return restored.value_or(0);
  };

  testing::FakeBotApi api;
  EXPECT_EQ(restartAndDrain(api), kKeys.size());
  std::multiset<std::string> texts;
  for (const auto& r : api.requests("sendMessage")) texts.insert(r.json["text"]);
  // Each alert text appears exactly once: nothing lost and nothing doubled.
  for (const auto& key : kKeys) EXPECT_EQ(texts.count("<b>" + key + "</b>"), 1u) << key;
  EXPECT_EQ(texts.size(), kKeys.size());

  // Sent means gone: a second restart has nothing to send.
  EXPECT_EQ(restartAndDrain(api), 0u);
  EXPECT_EQ(api.count("sendMessage"), kKeys.size());
  EXPECT_TRUE(openTelegramDatabase(file)->getAll("outbox").empty());
}

}  // namespace
}  // namespace velmora::telegram
