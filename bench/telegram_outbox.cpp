// The Telegram outbox under load, against the fake Bot API on the loopback address.
//  - enqueue latency: how long enqueueMessage holds the terminal loop while Telegram answers
//    slowly (200 ms a message), with the store writing to a real file; one alert a millisecond;
//  - drain throughput: messages delivered per second of real time, with the outbox's own
//    pacing (three per drain, drains 500 ms apart) and with the pacing skipped in virtual time
//    (what one message costs end to end: HTTP, JSON, store writes).
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <thread>
#include <vector>

#include "terminal/runtime/worker_pool.hpp"
#include "terminal/telegram/outbox.hpp"
#include "tests/support/fake_bot_api.hpp"
#include "tests/support/manual_clock.hpp"
#include "tests/support/temp_dir.hpp"

namespace velmora::telegram {
namespace {

using Clock = std::chrono::steady_clock;

AlertPayload payload(std::size_t n) {
  AlertPayload p;
  p.type = "new_order";
  p.priority = n % 10 == 0 ? "high" : "normal";
  p.dedupeKey = "order-" + std::to_string(n);
  p.occurredAt = "2025-01-15T12:00:00.000Z";
  p.text = "🧾 <b>Nouvelle commande</b> ORD-20250115-" + std::to_string(n) +
           "\nTotal : 87.50 DH\nCaissier : Karim\n2 × Atay, 1 × Msemen";
  return p;
}

const BotConnection kConnection{"7012345678:AAHbenchTokenNotARealOne_0123456789abcd", "-100123"};

double percentile(std::vector<double> samples, double p) {
  if (samples.empty()) return 0;
  std::sort(samples.begin(), samples.end());
  const auto index = static_cast<std::size_t>(p * static_cast<double>(samples.size() - 1));
  return samples[index];
}

// The till's loop on the system clock, on a thread of its own, as in the running program.
struct LiveOutbox {
  explicit LiveOutbox(const std::string& apiBase)
      : client(loop, pool, transport, breaker, options(apiBase)),
        store(loop, dir / "velmora-telegram-v1.sqlite"),
        outbox(loop, client, &store) {
    thread = std::thread([this] { loop.run(); });
  }
  ~LiveOutbox() {
    loop.invoke([this] { outbox.clearQueue(); }).get();
    pool.shutdown();
    loop.stop();
    thread.join();
  }
  static TelegramClientOptions options(const std::string& base) {
    TelegramClientOptions o;
    o.apiBase = base;
    return o;
  }

  testing::TempDir dir;
  runtime::SystemClock clock;
  runtime::EventLoop loop{clock};
  CircuitBreaker breaker;
  CurlHttpTransport transport;
  runtime::WorkerPool pool{3};
  TelegramClient client;
  TelegramOutboxStore store;
  TelegramOutbox outbox;
  std::thread thread;
};

void BM_EnqueueWhileTelegramIsSlow(benchmark::State& state) {
  testing::FakeBotApi api;
  api.setStanding("sendMessage",
                  testing::BotApiAnswer::message(1).after(std::chrono::milliseconds(200)));
  LiveOutbox live(api.baseUrl());
  std::vector<double> samples;
  std::size_t n = 0;
  for (auto _ : state) {
    const double micros = live.loop
                              .invoke([&] {
                                // Room for the next one: the queue holds at most 200.
                                if (live.outbox.queue().size() >= 190) live.outbox.clearQueue();
                                const auto start = Clock::now();
                                const bool queued =
                                    live.outbox.enqueueMessage(payload(n++), kConnection);
                                const auto took = Clock::now() - start;
                                benchmark::DoNotOptimize(queued);
                                return std::chrono::duration<double, std::micro>(took).count();
                              })
                              .get();
    state.SetIterationTime(micros / 1e6);
    samples.push_back(micros);
    // Alerts come a millisecond apart at most: meanwhile the loop takes the slow answers and
    // the store its writes, as at a busy till.
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  state.counters["median_us"] = percentile(samples, 0.5);
  state.counters["p99_us"] = percentile(samples, 0.99);
  state.counters["max_us"] = percentile(samples, 1.0);
  state.counters["sent"] = static_cast<double>(
      live.loop.invoke([&] { return live.outbox.getOutboxStats().successCount; }).get());
}
BENCHMARK(BM_EnqueueWhileTelegramIsSlow)
    ->UseManualTime()
    ->Iterations(5000)
    ->Unit(benchmark::kMicrosecond);

// Real time, real pacing: the rate the till can keep up for a burst.
void BM_DrainPaced(benchmark::State& state) {
  const auto messages = static_cast<std::size_t>(state.range(0));
  testing::FakeBotApi api;
  for (auto _ : state) {
    LiveOutbox live(api.baseUrl());
    const auto start = Clock::now();
    live.loop
        .invoke([&] {
          for (std::size_t i = 0; i < messages; ++i)
            live.outbox.enqueueMessage(payload(i), kConnection);
        })
        .get();
    const auto deadline = start + std::chrono::seconds(60);
    std::size_t sent = 0;
    while (sent < messages && Clock::now() < deadline) {
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
      sent = live.loop.invoke([&] { return live.outbox.getOutboxStats().successCount; }).get();
    }
    const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
    state.SetIterationTime(seconds);
    state.counters["msgs_per_s"] = static_cast<double>(sent) / seconds;
    if (sent < messages) state.SkipWithError("not every message was delivered");
  }
}
BENCHMARK(BM_DrainPaced)->Arg(30)->UseManualTime()->Iterations(1)->Unit(benchmark::kMillisecond);

// Virtual time skips the pacing waits: what remains is the cost of delivering each message.
void BM_DrainUnpaced(benchmark::State& state) {
  const auto messages = static_cast<std::size_t>(state.range(0));
  testing::FakeBotApi api;
  for (auto _ : state) {
    testing::TempDir dir;
    testing::VirtualTime vt;
    CircuitBreaker breaker;
    CurlHttpTransport transport;
    runtime::WorkerPool pool{3};
    TelegramClient client(vt.loop, pool, transport, breaker, LiveOutbox::options(api.baseUrl()));
    TelegramOutboxStore store(vt.loop, dir / "velmora-telegram-v1.sqlite");
    TelegramOutbox outbox(vt.loop, client, &store);
    const auto start = Clock::now();
    for (std::size_t i = 0; i < messages; ++i) outbox.enqueueMessage(payload(i), kConnection);
    while (outbox.getOutboxStats().successCount < messages) {
      vt.runUntil([&] { return outbox.getOutboxStats().processingCount == 0; }, 10'000);
      const auto due = vt.loop.nextTimerDue();
      if (!due) break;  // nothing left to wait for: the count below tells
      vt.clock.set(std::max(*due, vt.clock.nowMs()));
      vt.runReady();
    }
    bool flushed = false;
    store.afterWrites([&] { flushed = true; });
    vt.runUntil([&] { return flushed; }, 10'000);
    const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
    state.SetIterationTime(seconds);
    const auto sent = outbox.getOutboxStats().successCount;
    state.counters["msgs_per_s"] = static_cast<double>(sent) / seconds;
    if (sent < messages) state.SkipWithError("not every message was delivered");
  }
}
BENCHMARK(BM_DrainUnpaced)->Arg(180)->UseManualTime()->Iterations(3)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace velmora::telegram

BENCHMARK_MAIN();
