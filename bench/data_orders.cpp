// The local database at five years of sales: one million paid orders. The database is generated
// once into a temporary folder (VELMORA_BENCH_DIR, default /tmp/velmora-bench-data) and reused by
// later runs.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "terminal/data/repositories.hpp"
#include "terminal/runtime/moments.hpp"
#include "tests/support/manual_clock.hpp"

namespace velmora::data {
namespace {

// One million orders over kDays days gives each day 547 or 548 orders, since 1,000,000 / 1825 is
// about 548.
constexpr int kOrders = 1'000'000;
constexpr int kDays = 5 * 365;
// Orders per write transaction: 1,000,000 / 20,000 makes 50 commits while the database is
// generated.
constexpr int kBatch = 20'000;
constexpr const char* kPin = "8062";
const runtime::Millis kLastDay = runtime::fromLocal(2025, 1, 15);
// kFirstDay lies kDays - 1 whole 86,400,000 ms steps before kLastDay, so the two bound 1825 days,
// both ends included.
const runtime::Millis kFirstDay = kLastDay - runtime::Millis{kDays - 1} * 86'400'000;

std::filesystem::path benchDir() {
  // VELMORA_BENCH_DIR replaces the default folder when set, and every benchmark reaches the same
  // file through benchFile.
  const char* env = std::getenv("VELMORA_BENCH_DIR");
  return env ? env : "/tmp/velmora-bench-data";
}

std::filesystem::path benchFile() {
  return benchDir() / LocalDatabase::kFileName;
}

// Builds one paid order of one to four lines drawn from random. The price is 8 plus 3.5 per
// product index, so product 2 sells at 15 and three of them make a line of 45. The total, the
// amount paid and the snapshot all equal the subtotal, and the change is 0.
Order makeOrder(std::mt19937& random, int n, runtime::Millis paidAt) {
  static const char* products[] = {"Atay",   "Café noir", "Msemen", "Jus d'orange",
                                   "Harcha", "Panini",    "Crêpe",  "Eau minérale"};
  Order o;
  // The id joins paidAt and n, so it stays distinct even when two orders share a moment.
  o.id = "order-" + std::to_string(paidAt) + "-" + std::to_string(n);
  o.orderNumber = "ORD-" + std::to_string(n);
  const int lines = std::uniform_int_distribution<int>(1, 4)(random);
  for (int l = 0; l < lines; ++l) {
    const int p = std::uniform_int_distribution<int>(0, 7)(random);
    const int quantity = std::uniform_int_distribution<int>(1, 3)(random);
    const double price = 8 + p * 3.5;
    o.items.push_back(OrderItem{"prod-" + std::to_string(p + 1) + "-" + std::to_string(paidAt),
                                "prod-" + std::to_string(p + 1), products[p], quantity, price,
                                price * quantity, std::nullopt, std::nullopt, std::nullopt,
                                Json::object()});
    o.subtotal += price * quantity;
  }
  o.total = o.subtotal;
  o.status = "paid";
  // Cashiers are drawn only from user-1 to user-4, though twenty users are stored.
  const int cashier = std::uniform_int_distribution<int>(1, 4)(random);
  o.createdById = o.cashierUserId = "user-" + std::to_string(cashier);
  o.createdByName = o.cashierName = "Caissier " + std::to_string(cashier);
  o.createdByRole = "cashier";
  // There is one session per cashier per local day: the id joins the start of that day with the
  // cashier number.
  o.sessionId = o.shiftId =
      "session-" + std::to_string(runtime::startOfLocalDay(paidAt)) + "-" + std::to_string(cashier);
  // The order is created 45 seconds before it is paid.
  o.createdAt = Moment{paidAt - 45'000};
  // Every n divisible by 3 is paid by card and the rest in cash, so a third of orders are card
  // payments.
  o.paymentMethod = n % 3 == 0 ? "card" : "cash";
  o.amountPaid = o.total;
  o.change = 0;
  o.paidAt = Moment{paidAt};
  o.orderTotalSnapshot = o.total;
  o.deviceId = "3F2A9C1B";
  return o;
}

// Builds the database once: the schema and seed through the real opening, then the orders in
// large transactions straight into the store.
void ensureDatabase() {
  // The flag is set before the work, so later benchmarks in the same process skip even the count
  // check.
  static bool done = false;
  if (done) return;
  done = true;
  std::filesystem::create_directories(benchDir());
  testing::ManualClock clock(kLastDay);
  LocalDatabase local(benchFile(), clock, kPin);
  auto& db = local.openDatabase();
  {
    auto tx = db.transaction({"orders"}, TxMode::ReadOnly);
    // A file that already holds kOrders or more orders is reused as it is, and nothing is added.
    if (tx.store("orders").count() >= kOrders) return;
  }
  std::mt19937 random(42);
  // The draw gives minutes 420 to 1379 counted from the start of the day.
  std::uniform_int_distribution<runtime::Millis> minuteOfService(7 * 60, 23 * 60 - 1);
  {
    auto tx = db.transaction({"users"}, TxMode::ReadWrite);
    for (int u = 1; u <= 20; ++u) {
      User user;
      user.id = "user-" + std::to_string(u);
      user.name = "Caissier " + std::to_string(u);
      // PINs run 1007, 1014, and so on up to 1140 (1000 + 7u); BM_GetByPin looks up 1070, the PIN
      // of user-10.
      user.pin = std::to_string(1000 + u * 7);
      user.role = "cashier";
      tx.store("users").put(Json(user));
    }
    tx.commit();
  }
  int n = 0;
  while (n < kOrders) {
    auto tx = db.transaction({"orders"}, TxMode::ReadWrite);
    auto orders = tx.store("orders");
    for (int b = 0; b < kBatch && n < kOrders; ++b, ++n) {
      // n % kDays deals the orders round-robin over the days, so consecutive orders land on
      // consecutive days.
      const runtime::Millis day = kFirstDay + runtime::Millis{n % kDays} * 86'400'000;
      // n % 60'000 adds up to just under one more minute, in milliseconds, on top of the drawn
      // minute.
      const runtime::Millis paidAt = day + minuteOfService(random) * 60'000 + n % 60'000;
      orders.put(Json(makeOrder(random, n, paidAt)));
    }
    tx.commit();
  }
}

struct Fixture {
  // Members are built in declaration order: the clock exists before LocalDatabase takes it, and
  // local exists before Repositories wraps it. The database is opened once all three are built.
  Fixture(runtime::Millis now) : clock(now), local(benchFile(), clock, kPin), db(local) {
    local.openDatabase();
  }
  testing::ManualClock clock;
  LocalDatabase local;
  Repositories db;
};

void BM_SavePaidOrder(benchmark::State& state) {
  ensureDatabase();
  // After the generated years, as a new sale is; removed again afterwards, since "today's orders"
  // has no upper bound and would count them.
  Fixture f(runtime::fromLocal(2031, 6, 1, 12));
  std::mt19937 random(7);
  std::vector<std::string> saved;
  for (auto _ : state) {
    // Advancing one second per iteration keeps the ids built from nowMs distinct over all 300
    // iterations.
    f.clock.advance(1000);
    Order o = makeOrder(random, static_cast<int>(saved.size()), f.clock.nowMs());
    o.id = "order-save-" + std::to_string(f.clock.nowMs());
    saved.push_back(o.id);
    benchmark::DoNotOptimize(f.db.orderDB.save(o));
  }
  for (const auto& id : saved) f.db.orderDB.remove(id);
}
BENCHMARK(BM_SavePaidOrder)->Unit(benchmark::kMillisecond)->Iterations(300);

void BM_PaidBetweenOneDay(benchmark::State& state) {
  ensureDatabase();
  Fixture f(kLastDay);
  std::mt19937 random(11);
  std::uniform_int_distribution<int> dayOf(0, kDays - 1);
  std::size_t orders = 0;
  for (auto _ : state) {
    const runtime::Millis day = kFirstDay + runtime::Millis{dayOf(random)} * 86'400'000;
    // The upper bound is the day's last millisecond, day + 86,399,999, so the next day's orders
    // are not counted.
    auto paid = f.db.orderDB.getPaidBetween(day, day + 86'400'000 - 1);
    orders += paid.size();
    benchmark::DoNotOptimize(paid);
  }
  // This is the average number of orders found per queried day; with the round-robin spread it
  // comes out near 548.
  state.counters["orders/day"] = static_cast<double>(orders) / state.iterations();
}
BENCHMARK(BM_PaidBetweenOneDay)->Unit(benchmark::kMillisecond);

void BM_GetByPin(benchmark::State& state) {
  ensureDatabase();
  Fixture f(kLastDay);
  for (auto _ : state) benchmark::DoNotOptimize(f.db.userDB.getByPin("1070"));
}
BENCHMARK(BM_GetByPin)->Unit(benchmark::kMicrosecond);

void BM_GetTodayOrders(benchmark::State& state) {
  ensureDatabase();
  // The clock stands twenty hours into kLastDay, the last generated day.
  Fixture f(kLastDay + 20 * 3'600'000);
  std::size_t orders = 0;
  for (auto _ : state) {
    auto today = f.db.orderDB.getTodayOrders();
    orders = today.size();
    benchmark::DoNotOptimize(today);
  }
  // This is the count from the last iteration only.
  state.counters["orders"] = static_cast<double>(orders);
}
BENCHMARK(BM_GetTodayOrders)->Unit(benchmark::kMillisecond);

void BM_OpenDatabase(benchmark::State& state) {
  ensureDatabase();
  testing::ManualClock clock(kLastDay);
  for (auto _ : state) {
    // A fresh LocalDatabase each iteration makes each one time a full open of the existing file.
    LocalDatabase local(benchFile(), clock, kPin);
    benchmark::DoNotOptimize(&local.openDatabase());
  }
  // A missing file counts as 0 bytes instead of throwing, through the error_code overload.
  auto size = [](const std::filesystem::path& p) {
    std::error_code ec;
    const auto s = std::filesystem::file_size(p, ec);
    return ec ? 0.0 : static_cast<double>(s);
  };
  // The reported size is the main file plus its -wal companion, in MiB.
  state.counters["size_MiB"] =
      (size(benchFile()) + size(benchFile().string() + "-wal")) / (1024.0 * 1024.0);
}
BENCHMARK(BM_OpenDatabase)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace velmora::data

BENCHMARK_MAIN();
