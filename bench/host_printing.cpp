// Host printing costs: print_receipt for a typical ticket (through the private cupsd, and straight
// to an Ethernet printer), the text fallback of a 200 KB page, and how long a job waits behind an
// Ethernet printer that never answers.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <memory>
#include <thread>
#include <vector>

#include "host/printing/fallback_text.hpp"
#include "host/printing/print_receipt.hpp"
#include "tests/support/cupsd_harness.hpp"
#include "tests/support/fake_spooler.hpp"
#include "tests/support/hex_text.hpp"
#include "tests/support/temp_dir.hpp"
#include "tests/support/test_printer.hpp"

namespace {

using namespace velmora;
using Clock = std::chrono::steady_clock;

// About 2 KB of ESC/POS, as a ticket of a dozen lines with a cut.
std::string ticket_bytes() {
  std::string bytes("\x1b@\x1b\x61\x01", 5);
  bytes += "CAFE DU PORT\nCommande 12 - Table 4\n\x1b\x61";
  bytes.push_back('\0');
  for (int i = 0; i < 36; ++i) bytes += "2 x Cafe noir ..................... 24,00 DH\n";
  bytes += "TOTAL 432,00 DH\n\n\n\x1dV";
  bytes.push_back('\0');
  return bytes;
}

std::string ticket_html() {
  std::string html = "<html><body><h1>Caf&eacute; du Port</h1><table>";
  for (int i = 0; i < 12; ++i) html += "<tr><td>2 x Caf&eacute; noir</td><td>24,00 DH</td></tr>";
  return html + "</table></body></html>";
}

// A service report of about 200 KB: many rows of a table with a few blocks between them.
std::string report_html() {
  std::string html = "<html><head><style>td{padding:0}</style></head><body><h1>Rapport</h1>";
  int row = 0;
  while (html.size() < 200 * 1024) {
    if (row % 50 == 0) html += "<h2>Service " + std::to_string(row / 50) + "</h2><table>";
    html += "<tr><td>Commande " + std::to_string(row) +
            " &middot; Caf&eacute; au lait x2</td><td>" + std::to_string(row % 97) +
            ",00&nbsp;DH</td></tr>";
    if (row % 50 == 49) html += "</table><p>Sous-total du service, esp&egrave;ces et carte.</p>";
    ++row;
  }
  return html + "</table></body></html>";
}

void report_percentiles(benchmark::State& state, std::vector<double>& ms) {
  if (ms.empty()) return;
  std::sort(ms.begin(), ms.end());
  const auto at = [&](double q) {
    return ms[std::min(ms.size() - 1,
                       static_cast<std::size_t>(q * static_cast<double>(ms.size())))];
  };
  state.counters["median_ms"] = at(0.5);
  state.counters["p99_ms"] = at(0.99);
  state.counters["max_ms"] = ms.back();
}

struct ReceiptBench {
  testing::TempDir dir;
  host::AppState state{dir / "settings.json", dir / "main-process.log", host::NativeSettings{}};
  host::PrintServices services = host::PrintServices::system();
  host::PrintReceiptPayload payload;
  long sequence = 0;

  ReceiptBench() {
    payload.html = ticket_html();
    payload.raw_escpos_hex = testing::hexText(ticket_bytes());
    payload.order_id = "order-12";
  }

  double print_once() {
    payload.request_id = "bench-" + std::to_string(++sequence);
    const auto start = Clock::now();
    auto result = host::print_receipt(state, payload, services);
    const double ms = std::chrono::duration<double, std::milli>(Clock::now() - start).count();
    if (!result.ok() || !result.value->success) std::abort();
    return ms;
  }

  // Every iteration one ticket, timed by hand so that only the command counts.
  void print_each_iteration(benchmark::State& bench_state) {
    std::vector<double> samples;
    for (auto _ : bench_state) {
      const double ms = print_once();
      samples.push_back(ms);
      bench_state.SetIterationTime(ms / 1000.0);
    }
    report_percentiles(bench_state, samples);
  }
};

// Raw job through the private scheduler to a loopback printer; the command returns once the
// scheduler holds the whole job.
void BM_PrintReceiptThroughCups(benchmark::State& state) {
  if (!testing::CupsdHarness::unavailable_reason().empty()) {
    state.SkipWithError("no private cupsd here");
    return;
  }
  testing::CupsdHarness cups;
  testing::TestPrinter printer;
  cups.add_raw_queue("bench", printer.port());
  ReceiptBench bench;
  bench.print_each_iteration(state);
  printer.wait_for_jobs(static_cast<std::size_t>(state.iterations()));
}
BENCHMARK(BM_PrintReceiptThroughCups)
    ->UseManualTime()
    ->Iterations(200)
    ->Unit(benchmark::kMillisecond);

// The same ticket over TCP to an Ethernet printer (on loopback).
void BM_PrintReceiptToEthernetPrinter(benchmark::State& state) {
  testing::TestPrinter printer;
  ReceiptBench bench;
  bench.state.settings.lock()->ethernet_printer =
      host::EthernetPrinterConfig{true, "192.168.1.50", std::nullopt};
  const std::uint16_t port = printer.port();
  bench.services.resolve_target = [port](const host::EthernetPrinterConfig& config) {
    auto target = host::resolve_ethernet_target(config);
    if (target.ok()) target.value = host::EthernetTarget{{127, 0, 0, 1}, port};
    return target;
  };
  bench.print_each_iteration(state);
}
BENCHMARK(BM_PrintReceiptToEthernetPrinter)
    ->UseManualTime()
    ->Iterations(1000)
    ->Unit(benchmark::kMillisecond);

void BM_RenderFallbackText200KB(benchmark::State& state) {
  const std::string html = report_html();
  for (auto _ : state) {
    auto text = host::render_fallback_text(html);
    if (!text.ok()) std::abort();
    benchmark::DoNotOptimize(text);
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * html.size()));
  state.counters["html_bytes"] = static_cast<double>(html.size());
}
BENCHMARK(BM_RenderFallbackText200KB)->Unit(benchmark::kMillisecond);

// Job A goes to an Ethernet printer whose handshake is never answered (the real 5 s connect
// time-out); job B, for the spooler, arrives just after and waits for the print queue.
void BM_JobBehindASilentEthernetPrinter(benchmark::State& state) {
  testing::UnansweredListener silent;
  testing::FakeSpooler spooler;
  spooler.printers = {{"Bar", true}};
  ReceiptBench bench;
  bench.services.spooler = &spooler;
  bench.state.settings.lock()->ethernet_printer =
      host::EthernetPrinterConfig{true, "192.168.1.50", std::nullopt};
  const std::uint16_t port = silent.port();
  bench.services.resolve_target = [port](const host::EthernetPrinterConfig& config) {
    auto target = host::resolve_ethernet_target(config);
    if (target.ok()) target.value = host::EthernetTarget{{127, 0, 0, 1}, port};
    return target;
  };
  double ethernet_ms = 0;
  double waited_ms = 0;
  for (auto _ : state) {
    host::PrintReceiptPayload a = bench.payload;
    a.request_id = "silent-" + std::to_string(++bench.sequence);
    host::PrintReceiptPayload b = bench.payload;
    b.request_id = "behind-" + std::to_string(bench.sequence);
    b.raw_escpos_hex.reset();  // no raw bytes: the spooler route
    std::atomic<bool> a_started{false};
    const auto start = Clock::now();
    std::thread first([&] {
      a_started = true;
      auto result = host::print_receipt(bench.state, a, bench.services);
      ethernet_ms = static_cast<double>(result.value->duration_ms_total);
    });
    while (!a_started) std::this_thread::yield();
    std::this_thread::sleep_for(std::chrono::milliseconds(50));  // let A take the queue first
    auto second = host::print_receipt(bench.state, b, bench.services);
    first.join();
    waited_ms = static_cast<double>(second.value->duration_ms_queue_wait);
    state.SetIterationTime(std::chrono::duration<double>(Clock::now() - start).count());
  }
  state.counters["ethernet_job_ms"] = ethernet_ms;
  state.counters["next_job_waited_ms"] = waited_ms;
}
BENCHMARK(BM_JobBehindASilentEthernetPrinter)
    ->UseManualTime()
    ->Iterations(2)
    ->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
