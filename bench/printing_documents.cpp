// Building the documents of one sale: the raw ticket (with and without a logo that the renderer
// already holds), the HTML page, the logo raster, and reading a scanned ticket code.
#include <benchmark/benchmark.h>

#include "terminal/printing/logo_raster.hpp"
#include "terminal/printing/receipt_escpos.hpp"
#include "terminal/printing/receipt_html.hpp"
#include "terminal/printing/ticket_code.hpp"
#include "terminal/runtime/clock.hpp"
#include "tests/support/png_fixture.hpp"

using namespace velmora;

namespace {

data::Order thirtyItemOrder() {
  data::Order order;
  order.id = "order-1736937000000";
  order.orderNumber = "ORD-20250115-1130";
  for (int i = 0; i < 30; ++i) {
    data::OrderItem item;
    item.id = "prod-" + std::to_string(i) + "-1";
    item.productId = "prod-" + std::to_string(i);
    item.productName = "Produit numero " + std::to_string(i) + " (grand)";
    item.quantity = 1 + i % 3;
    item.unitPrice = 9.5 + i;
    item.totalPrice = item.unitPrice * item.quantity;
    // Every fourth line (0, 4, up to 28), eight lines in all, carries a note.
    if (i % 4 == 0) item.notes = "Sans sucre, lait d'avoine";
    order.subtotal += item.totalPrice;
    order.items.push_back(item);
  }
  order.total = order.subtotal;
  order.status = "paid";
  order.tableNumber = 7;
  order.createdByName = "Samir";
  order.createdByRole = "cashier";
  order.cashierUserId = "user-2";
  // The order is created 300,000 ms, five minutes, before it is paid.
  order.createdAt = data::Moment{1'736'936'700'000};
  order.paidAt = data::Moment{1'736'937'000'000};
  order.paymentMethod = "cash";
  // 20 more than the total is tendered, and the same 20 is given back as change.
  order.amountPaid = order.total + 20;
  order.change = 20;
  return order;
}

// The canvas is transparent white, with dark 13 × 9 blocks wherever x/13 + y/9 is a multiple of 3.
// At (0,0) the sum is 0 and the pixel is dark; at (13,0) it is 1 and the pixel stays transparent.
testing::RgbaPixels logoArt(int width, int height) {
  testing::RgbaPixels art = testing::RgbaPixels::solid(width, height, 255, 255, 255, 0);
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) {
      if ((x / 13 + y / 9) % 3 == 0) art.set(x, y, 40, 30, 20);
    }
  }
  return art;
}

state::AppSettings settingsWithLogo() {
  state::AppSettings settings;
  settings.receiptLogoSize = "xlarge";
  // The 1040 × 360 art goes in as a PNG data URL, so a ticket built with these settings has the
  // PNG to decode.
  settings.receiptLogoUrl = testing::dataUrl("image/png", testing::encodePng(logoArt(1040, 360)));
  settings.receiptShowQrClient = true;
  return settings;
}

void BM_RawTicket30ItemsNoLogo(benchmark::State& state) {
  const runtime::SystemClock clock;
  printing::LogoRenderer logos(nullptr, clock);
  const data::Order order = thirtyItemOrder();
  // These default-constructed settings, unlike settingsWithLogo, set no logo URL here.
  const state::AppSettings settings;
  for (auto _ : state) {
    benchmark::DoNotOptimize(printing::buildEscPosTicket(order, settings, "french", &logos, clock));
  }
}
BENCHMARK(BM_RawTicket30ItemsNoLogo);

void BM_RawTicket30ItemsCachedLogo(benchmark::State& state) {
  const runtime::SystemClock clock;
  printing::LogoRenderer logos(nullptr, clock);
  const data::Order order = thirtyItemOrder();
  const state::AppSettings settings = settingsWithLogo();
  printing::buildEscPosTicket(order, settings, "french", &logos, clock);  // fills the cache
  // One renderer serves every iteration, so after the warm-up build the loop times builds that
  // find the logo already held by logos.
  for (auto _ : state) {
    benchmark::DoNotOptimize(printing::buildEscPosTicket(order, settings, "french", &logos, clock));
  }
}
BENCHMARK(BM_RawTicket30ItemsCachedLogo);

void BM_RawTicket30ItemsFirstLogo(benchmark::State& state) {
  const runtime::SystemClock clock;
  const data::Order order = thirtyItemOrder();
  const state::AppSettings settings = settingsWithLogo();
  for (auto _ : state) {
    printing::LogoRenderer logos(nullptr, clock, 0, 0);  // nothing kept: decode every time
    benchmark::DoNotOptimize(printing::buildEscPosTicket(order, settings, "french", &logos, clock));
  }
}
// The unit is milliseconds because each iteration decodes the whole PNG again.
BENCHMARK(BM_RawTicket30ItemsFirstLogo)->Unit(benchmark::kMillisecond);

void BM_HtmlTicket30Items(benchmark::State& state) {
  const data::Order order = thirtyItemOrder();
  // Arg 0 builds with default settings and Arg 1 with the logo settings.
  const state::AppSettings settings = state.range(0) ? settingsWithLogo() : state::AppSettings{};
  for (auto _ : state) {
    benchmark::DoNotOptimize(printing::buildReceiptHtml(order, settings, {}, 0));
  }
}
BENCHMARK(BM_HtmlTicket30Items)->ArgName("logo")->Arg(0)->Arg(1);

void BM_RasterizeLogo520x180(benchmark::State& state) {
  // The art is half the 1040 × 360 size in each direction and is rasterized straight from pixels,
  // with no PNG decode.
  const testing::RgbaPixels art = logoArt(520, 180);
  printing::RgbaImage image{art.width, art.height, art.data};
  for (auto _ : state) benchmark::DoNotOptimize(printing::rasterizeLogo(image));
}
BENCHMARK(BM_RasterizeLogo520x180);

void BM_ParseTicketCode(benchmark::State& state) {
  // The code is built once, outside the loop, so only parsing is timed.
  const std::string code = printing::buildTicketCode(thirtyItemOrder(), 0);
  for (auto _ : state) benchmark::DoNotOptimize(printing::parseTicketCode(code));
}
BENCHMARK(BM_ParseTicketCode);

}  // namespace

BENCHMARK_MAIN();
