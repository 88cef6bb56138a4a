/*
 * Builds a paid cash ticket whose settings turn on a logo, the client QR, dual copies and Wi-Fi,
 * renders it to ESC/POS bytes, decodes those bytes and requires exactly one raster image in them.
 * That raster is exported to PNG and decoded again, and every dot is compared with its pixel's red
 * value below 128, so the export and the raster must agree dot for dot. The raster PNG, an HTML
 * view of the decoded bytes and the HTML receipt are then written to disk. One ManualClock feeds
 * the logo renderer, the ticket builder and the HTML builder, so all three see the same moment.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "terminal/printing/image_decode.hpp"
#include "terminal/printing/receipt_escpos.hpp"
#include "terminal/printing/receipt_html.hpp"
#include "tests/support/manual_clock.hpp"
#include "tests/support/png_fixture.hpp"
#include "tests/terminal/printing/ticket_fixtures.hpp"

namespace velmora::printing {
namespace {

// A ticket with a logo, QR and both copies, written under the build folder
// (printing-preview/) as the decoded paper and as the HTML page, for a person to look at.
TEST(TicketPreview, PaperImageRoundTripsThroughPng) {
  testing::RgbaPixels art = testing::RgbaPixels::solid(300, 120, 255, 255, 255, 0);
  for (int y = 0; y < 120; ++y) {
    for (int x = 0; x < 300; ++x) {
      // dy is scaled by 5/2, so the ring is an ellipse wider than it is tall: at x = 150 the ring
      // needs 110 < (y - 60) * 5 / 2 < 140, which gives y - 60 from 45 to 55.
      const int dx = x - 150, dy = (y - 60) * 5 / 2;
      if (dx * dx + dy * dy < 140 * 140 && dx * dx + dy * dy > 110 * 110) art.set(x, y, 20, 20, 20);
      // A bar 19 rows high (y 51 to 69) and 179 columns wide (x 61 to 239) across the middle of
      // the ring.
      if (y > 50 && y < 70 && x > 60 && x < 240) art.set(x, y, 90, 60, 30);
    }
  }
  state::AppSettings settings;
  settings.shopName = "Café Atlas";
  settings.shopAddress = "12 rue Atlas";
  settings.receiptCity = "Fès";
  settings.shopPhone = "0535 00 00 00";
  // The logo travels inline as a PNG data URL made from the canvas above.
  settings.receiptLogoUrl = testing::dataUrl("image/png", testing::encodePng(art));
  settings.receiptShowQrClient = true;
  settings.receiptEnableDualPrint = true;
  settings.receiptShowWifi = true;
  settings.receiptWifiPassword = "atlas2025";
  settings.receiptFooterMessageArabic = "\xD8\xB4\xD9\x83\xD8\xB1\xD8\xA7";
  testing::ManualClock clock;
  LogoRenderer logos(nullptr, clock);
  const data::Order order = testing::paidCashOrderAtTable();

  const EscPosDocument raw = buildEscPosTicket(order, settings, "french", &logos, clock);
  const testing::DecodedReceipt receipt = testing::decodeEscPos(raw.bytes);
  ASSERT_TRUE(receipt.problems.empty()) << ::testing::PrintToString(receipt.problems);
  ASSERT_EQ(receipt.rasters().size(), 1u);
  const testing::PrintedRaster logo = receipt.rasters()[0];

  const std::string png = logo.toPng();
  const auto decoded = decodeImage({reinterpret_cast<const std::uint8_t*>(png.data()), png.size()});
  ASSERT_TRUE(decoded);
  ASSERT_EQ(decoded->width, logo.widthDots());
  ASSERT_EQ(decoded->height, logo.height);
  std::size_t mismatches = 0;
  for (int y = 0; y < logo.height; ++y) {
    for (int x = 0; x < logo.widthDots(); ++x) {
      // Counts every place where a dark pixel and a set dot disagree.
      if ((decoded->at(x, y)[0] < 128) != logo.dot(x, y)) ++mismatches;
    }
  }
  EXPECT_EQ(mismatches, 0u);
  // Keeps a blank logo from passing the round trip with nothing printed.
  EXPECT_GT(logo.blackDots(), 1000u);

  const std::filesystem::path folder =
      std::filesystem::path(VELMORA_BINARY_DIR) / "printing-preview";
  std::filesystem::create_directories(folder);
  ASSERT_TRUE(logo.writePng((folder / "logo.png").string()));
  std::ofstream(folder / "ticket-raw.html") << testing::receiptPreviewHtml(receipt, 80);
  std::ofstream(folder / "ticket.html") << buildReceiptHtml(order, settings, {}, clock.nowMs());
}

}  // namespace
}  // namespace velmora::printing
