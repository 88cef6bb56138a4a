// The last step of every Telegram message: redaction and the length cut, on a full-size alert and
// on hostile 100 KB texts shaped against the patterns.
#include <benchmark/benchmark.h>

#include <string>

#include "terminal/runtime/moments.hpp"
#include "terminal/telegram/builders.hpp"
#include "terminal/telegram/text_helpers.hpp"

namespace {

using namespace velmora::telegram;

std::string repeat(std::string_view unit, std::size_t bytes) {
  std::string out;
  while (out.size() < bytes) out += unit;
  return out;
}

// A paid order with twenty noted lines: about 3 KB of HTML, emoji and accents.
std::string alertOf3Kb() {
  NewOrderAlert order{.orderNumber = "ORD-20260115-0930",
                      .total = 412.5,
                      .paymentMethod = "cash",
                      .cashierName = "Salma",
                      .tableNumber = "12",
                      .amountPaid = 500,
                      .change = 87.5};
  for (int i = 0; i < 23; ++i) {
    order.items.push_back({.name = "Café crème grand format " + std::to_string(i),
                           .qty = 2,
                           .unitPrice = 17.5,
                           .note = "sans sucre, lait d'avoine, servir en terrasse"});
  }
  return buildNewOrderAlert(order, velmora::runtime::fromLocal(2026, 1, 15, 9, 30));
}

void BM_SanitizeAlert3Kb(benchmark::State& state) {
  const std::string text = alertOf3Kb();
  for (auto _ : state) benchmark::DoNotOptimize(sanitizeOutgoingText(text));
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * text.size()));
  state.counters["bytes"] = static_cast<double>(text.size());
}
BENCHMARK(BM_SanitizeAlert3Kb)->Unit(benchmark::kMicrosecond);

// Each hostile shape makes one pattern start many attempts that fail late. Sizes of 100 KB and
// 400 KB show that the time grows in proportion to the text.
std::string hostileText(int shape, std::size_t bytes) {
  switch (shape) {
    case 0:
      return repeat("ey", bytes) + ".";  // web-token starts, one dot at the end
    case 1:
      return repeat("x", bytes) + "@";  // one e-mail local part, no domain
    case 2:
      return repeat("1234567890", bytes);  // digits for the card and phone patterns
    case 3:
      return "token" + repeat("= ", bytes);  // a keyword and a long separator run
    case 4:
      return repeat("at a (at ", bytes);  // unclosed stack frames
    default:
      return repeat("a@b.c 0612345678 <&> 😀 ", bytes);  // many short matches
  }
}

void hostileArguments(benchmark::internal::Benchmark* b) {
  for (int shape = 0; shape <= 5; ++shape) {
    for (int kb : {100, 400}) b->Args({shape, kb});
  }
}

void BM_SanitizeHostile(benchmark::State& state) {
  const std::string text = hostileText(static_cast<int>(state.range(0)),
                                       static_cast<std::size_t>(state.range(1)) * 1024);
  for (auto _ : state) benchmark::DoNotOptimize(sanitizeOutgoingText(text));
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * text.size()));
}
BENCHMARK(BM_SanitizeHostile)->Apply(hostileArguments)->Unit(benchmark::kMillisecond);

void BM_SanitizeErrorHostile(benchmark::State& state) {
  const std::string text = hostileText(static_cast<int>(state.range(0)),
                                       static_cast<std::size_t>(state.range(1)) * 1024);
  for (auto _ : state) benchmark::DoNotOptimize(sanitizeError(text));
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * text.size()));
}
BENCHMARK(BM_SanitizeErrorHostile)->Apply(hostileArguments)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
