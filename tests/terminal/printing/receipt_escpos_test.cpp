/*
 * Builds ESC/POS tickets with buildEscPosTicket from a paid cash order at a table, decodes the
 * bytes with the test decoder, and compares the transcript, per-line formatting, QR codes and
 * rasters against expected receipts. The RawTicket fixture holds the settings each test edits
 * before calling print, together with the fixture order, a manual clock and a logo renderer. print
 * also keeps the last EscPosDocument so that tests can read its logoWarning. The tests cover
 * client, kitchen, compact and report layouts, dual copies, logos and the asynchronous builder.
 */
#include "terminal/printing/receipt_escpos.hpp"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "terminal/printing/ticket_code.hpp"
#include "terminal/runtime/worker_pool.hpp"
#include "tests/support/manual_clock.hpp"
#include "tests/support/png_fixture.hpp"
#include "tests/terminal/printing/ticket_fixtures.hpp"

namespace velmora::printing {
namespace {

using testing::Align;
using testing::DecodedReceipt;
using ::testing::ElementsAre;
using ::testing::ElementsAreArray;
using ::testing::HasSubstr;

// Every layout checked here uses this 32-dash divider, including the 58 mm report.
const std::string kDashes(32, '-');

class RawTicket : public ::testing::Test {
 protected:
  DecodedReceipt print(const data::Order& order) {
    // The language argument is fixed to french, the language of the expected labels. The result is
    // kept in last so tests can inspect logoWarning.
    last = buildEscPosTicket(order, settings, "french", &logos, clock);
    DecodedReceipt receipt = testing::decodeEscPos(last.bytes);
    // A decoder problem fails the calling test, but the receipt is still returned so the other
    // checks run.
    EXPECT_TRUE(receipt.problems.empty()) << ::testing::PrintToString(receipt.problems);
    return receipt;
  }
  DecodedReceipt print() { return print(order); }
  // Built from the same order and clock as print, so it equals the text in the ticket's QR code.
  std::string code() const { return buildTicketCode(order, clock.nowMs()); }

  // Declared before logos: members are constructed in declaration order and logos is given clock,
  // so moving this field below it would hand the renderer an unconstructed clock.
  testing::ManualClock clock;
  LogoRenderer logos{nullptr, clock};
  data::Order order = testing::paidCashOrderAtTable();
  state::AppSettings settings;
  EscPosDocument last;
};

TEST_F(RawTicket, DefaultClientTicketOfAPaidCashOrderAtATable) {
  const DecodedReceipt receipt = print();
  // The prices trace as 2 × 12.00 = 24.00 and 1 × 14.00 = 14.00, for a total of 38.00. 50.00
  // received leaves 12.00 to give back.
  EXPECT_THAT(receipt.transcript(),
              ElementsAre("TICKET CLIENT", "velmora", kDashes,                            //
                          "Ticket: ORD-20250115-1130", "ID Ticket: order-1736937000000",  //
                          "Date: 15/01/2025 11:30:00", "Table: 4",                        //
                          "Operateur: Samir - Caissier", kDashes,                         //
                          "2x Cafe noir", "  12.00 DH = 24.00 DH",                        //
                          "1x Crêpe", "  14.00 DH = 14.00 DH", kDashes,                   //
                          "Sous-total: 38.00 DH", "TOTAL: 38.00 DH",                      //
                          "", "Paiement: CASH", "Recu: 50.00 DH", "Rendu: 12.00 DH",      //
                          "", "Merci de votre visite!",                                   //
                          "[FEED 4]", "[PARTIAL CUT]"));
  // One printer reset for a single copy; the dual test expects two.
  EXPECT_EQ(receipt.resets, 1);
  EXPECT_FALSE(last.logoWarning);

  const auto lines = receipt.lines();
  // The label is centred but not bold, and only the shop name is double width. Among the totals,
  // only the TOTAL line is bold.
  EXPECT_EQ(lines[0].align, Align::Center);
  EXPECT_FALSE(lines[0].bold);
  EXPECT_TRUE(lines[1].doubleWidth);
  EXPECT_FALSE(lines[2].doubleWidth);
  EXPECT_EQ(receipt.lineStartingWith("Ticket:")->align, Align::Left);
  EXPECT_TRUE(receipt.lineStartingWith("TOTAL:")->bold);
  EXPECT_EQ(receipt.lineStartingWith("TOTAL:")->align, Align::Right);
  EXPECT_FALSE(receipt.lineStartingWith("Sous-total:")->bold);
  EXPECT_EQ(receipt.lineStartingWith("Rendu:")->align, Align::Right);
  EXPECT_EQ(receipt.lineStartingWith("Merci")->align, Align::Center);
}

TEST_F(RawTicket, ShopLinesAppearOnceSetAndSwitchesHideLines) {
  settings.shopAddress = "12 rue Atlas";
  settings.receiptCity = "Fes";
  settings.shopPhone = "0535000000";
  settings.receiptTaxId = "IF-778";
  settings.receiptShowTaxId = true;
  order.customerName = "Yasmine";
  order.serviceCharge = 3.8;
  order.tax = 4.18;
  order.discount = 2;
  // Each optional line appears once its value is set, with money formatted to two decimals and the
  // discount shown as negative.
  EXPECT_THAT(print().texts(),
              ::testing::IsSupersetOf({"12 rue Atlas", "Fes", "Tel: 0535000000", "IF: IF-778",
                                       "Commande: Yasmine", "Service: 3.80 DH", "TVA: 4.18 DH",
                                       "Reduction: -2.00 DH"}));

  settings.receiptShowBusinessAddress = false;
  settings.receiptShowBusinessName = false;
  settings.receiptShowOrderId = false;
  settings.receiptShowWaiterName = false;  // the operator line needs both switches
  settings.receiptShowSubtotal = false;
  settings.receiptBoldTotal = false;
  settings.receiptShowPaymentDetails = false;
  // The short code adds a Code: line while the other switches hide theirs.
  settings.receiptShowShortCode = true;
  const DecodedReceipt receipt = print();
  const auto texts = receipt.texts();
  for (const char* hidden : {"12 rue Atlas", "Fes", "velmora"}) {
    EXPECT_THAT(texts, ::testing::Not(::testing::Contains(hidden)));
  }
  for (const char* prefix : {"ID Ticket:", "Operateur:", "Sous-total:", "Paiement:"}) {
    EXPECT_FALSE(receipt.lineStartingWith(prefix)) << prefix;
  }
  EXPECT_EQ(receipt.lineStartingWith("Code:")->text, "Code: 151130");
  EXPECT_FALSE(receipt.lineStartingWith("TOTAL:")->bold);
}

TEST_F(RawTicket, KitchenCopyEndsWithWarningAndTicketCode) {
  settings.receiptCheckoutTemplate = "kitchen";
  const DecodedReceipt receipt = print();
  // The kitchen copy has no prices, shop name or payment lines. A note follows its item, indented,
  // and the QR holds the ticket code.
  EXPECT_THAT(receipt.transcript(),
              ElementsAre("TICKET CUISINE", kDashes, "Table: 4", "Commande: ORD-20250115-1130",
                          "Heure: 11:30:00", kDashes, "QTE 2  Cafe noir", "QTE 1  Crêpe",
                          "  Note: Nutella", kDashes, "NE PAS REMETTRE AU CLIENT",
                          "[QR " + code() + "]", "", "[FEED 4]", "[PARTIAL CUT]"));
  const auto label = receipt.lines()[0];
  EXPECT_TRUE(label.bold && label.doubleWidth);
  EXPECT_TRUE(receipt.lineStartingWith("QTE 2")->bold);
  EXPECT_FALSE(receipt.lineStartingWith("  Note")->bold);
  const auto warning = receipt.lineStartingWith("NE PAS");
  EXPECT_TRUE(warning->bold);
  EXPECT_EQ(warning->align, Align::Center);
  // Module size 5 on the default 80 mm paper; the 58 mm test expects 4.
  EXPECT_EQ(receipt.qrs()[0].moduleSize, 5);
}

TEST_F(RawTicket, PricedKitchenCopyEndsOnItsTotalInsteadOfTheWarning) {
  settings.receiptCheckoutTemplate = "kitchen";
  settings.receiptKitchenShowPrices = true;
  settings.receiptShowTotal = false;  // a priced kitchen copy always shows it
  settings.receiptShowQrKitchen = false;
  settings.receiptTaxId = "IF-778";
  settings.receiptShowTaxId = true;
  const DecodedReceipt receipt = print();
  // With prices on, the copy ends at TOTAL: there is no warning line, no QR because
  // receiptShowQrKitchen is off, and no tax ID line even though one is set.
  EXPECT_THAT(receipt.transcript(),
              ElementsAre("TICKET CUISINE", kDashes, "Table: 4", "Commande: ORD-20250115-1130",
                          "Heure: 11:30:00", kDashes, "QTE 2  Cafe noir", "  12.00 DH = 24.00 DH",
                          "QTE 1  Crêpe", "  14.00 DH = 14.00 DH", "  Note: Nutella", kDashes,
                          "TOTAL: 38.00 DH", "[FEED 4]", "[PARTIAL CUT]"));
}

TEST_F(RawTicket, CompactClientCopyKeepsOnlyItsLines) {
  settings.receiptCheckoutTemplate = "compact";
  settings.shopAddress = "12 rue Atlas";
  settings.shopPhone = "0535000000";
  settings.receiptTaxId = "IF-778";
  settings.receiptShowTaxId = true;
  settings.receiptShowShortCode = true;
  settings.receiptShowWifi = true;
  settings.receiptWifiPassword = "cafe2025";
  settings.receiptShowQrClient = true;
  settings.receiptAutoCut = false;
  order.customerName = "Yasmine";
  order.tax = 4;
  const DecodedReceipt receipt = print();
  // The compact preset drops the address, phone, ticket ID, table, operator, customer, tax,
  // subtotal and payment lines even though values are set. It keeps the tax ID, short code, WiFi
  // and QR. Here it ends on [FEED 3] and a full [CUT] instead of [FEED 4] and [PARTIAL CUT].
  EXPECT_THAT(
      receipt.transcript(),
      ElementsAre("TICKET CLIENT", "velmora", "IF: IF-778", kDashes, "Ticket: ORD-20250115-1130",
                  "Date: 15/01/2025 11:30:00", "Code: 151130", kDashes, "2x Cafe noir",
                  "  12.00 DH = 24.00 DH", "1x Crêpe", "  14.00 DH = 14.00 DH", kDashes,
                  "TOTAL: 38.00 DH", "WiFi: cafe2025", "", "Merci de votre visite!",
                  "[QR " + code() + "]", "", "[FEED 3]", "[CUT]"));
  EXPECT_FALSE(receipt.lines()[1].doubleWidth);  // the compact preset does not boost the name
  EXPECT_EQ(receipt.lineStartingWith("WiFi:")->align, Align::Left);
}

TEST_F(RawTicket, DualPrintingCopies) {
  settings.receiptEnableDualPrint = true;
  settings.receiptDifferentKitchenReceipt = false;
  // With receiptDifferentKitchenReceipt off, dual print repeats the same client copy.
  auto pieces = print().pieces();
  ASSERT_EQ(pieces.size(), 2u);
  EXPECT_EQ(pieces[0].transcript(), pieces[1].transcript());
  EXPECT_EQ(pieces[0].transcript()[0], "TICKET CLIENT");

  settings.receiptDifferentKitchenReceipt = true;
  settings.receiptCheckoutTemplate = "kitchen";
  // A separate kitchen copy comes first under the kitchen template and second under the client
  // template. Each copy starts with its own reset.
  const DecodedReceipt both = print();
  EXPECT_EQ(both.resets, 2);
  pieces = both.pieces();
  ASSERT_EQ(pieces.size(), 2u);
  EXPECT_EQ(pieces[0].transcript()[0], "TICKET CUISINE");
  EXPECT_EQ(pieces[1].transcript()[0], "TICKET CLIENT");

  settings.receiptCheckoutTemplate = "client";
  pieces = print().pieces();
  ASSERT_EQ(pieces.size(), 2u);
  EXPECT_EQ(pieces[0].transcript()[0], "TICKET CLIENT");
  EXPECT_EQ(pieces[1].transcript()[0], "TICKET CUISINE");
}

TEST_F(RawTicket, FooterNotesAndNonLatinText) {
  // Note lines are trimmed, and '\r' and blank lines are dropped. The notes come before the
  // thank-you line and the Arabic footer.
  settings.receiptFooterNote = "  Promo: -10% le lundi \r\n\n Suivez-nous @velmora  ";
  settings.receiptFooterMessageArabic = "\xD8\xB4\xD9\x83\xD8\xB1\xD8\xA7";  // four letters
  settings.receiptCenterHeader = false;
  order.items[0].productName = "Caf\xC3\xA9 \xE2\x98\x95";  // "Café ☕"
  const DecodedReceipt receipt = print();
  const auto texts = receipt.texts();
  const std::vector<std::string> tail(texts.end() - 4, texts.end());
  // Characters the printed text cannot carry come out as '?'. This covers the whole Arabic footer
  // and the cup sign, while é survives.
  EXPECT_THAT(tail, ElementsAre("Promo: -10% le lundi", "Suivez-nous @velmora",
                                "Merci de votre visite!", "????"));
  // receiptCenterHeader off moves the first line to the left.
  EXPECT_EQ(receipt.lines()[0].align, Align::Left);
  EXPECT_TRUE(receipt.lineStartingWith("2x Café ?"));
}

TEST_F(RawTicket, NarrowPaperUsesTheSmallerQrModules) {
  // The 58 mm width is derived from the printer name.
  settings.windowsSelectedPrinter = "POS-58 Bar";
  settings.receiptShowQrClient = true;
  EXPECT_EQ(print().qrs().at(0).moduleSize, 4);
}

TEST_F(RawTicket, LogoSitsWhereItsPositionSaysOnClientCopiesOnly) {
  // A 200 × 100 black PNG given as a data URL, so the image bytes sit inside the setting itself.
  testing::RgbaPixels pixels = testing::RgbaPixels::solid(200, 100, 0, 0, 0);
  settings.receiptLogoUrl = testing::dataUrl("image/png", testing::encodePng(pixels));
  settings.receiptEnableDualPrint = true;  // client then kitchen

  // Each position is checked on the first four transcript lines of the client copy. The raster is
  // always followed by an empty line.
  const std::vector<std::pair<std::string, std::vector<std::string>>> positions = {
      {"top", {"[IMAGE 200x100]", "", "TICKET CLIENT", "velmora"}},
      {"middle", {"TICKET CLIENT", "[IMAGE 200x100]", "", "velmora"}},
      {"bottom", {"TICKET CLIENT", "velmora", "[IMAGE 200x100]", ""}},
  };
  for (const auto& [position, expected] : positions) {
    settings.receiptLogoPosition = position;
    const auto pieces = print().pieces();
    ASSERT_EQ(pieces.size(), 2u);
    const auto head = pieces[0].transcript();
    EXPECT_EQ(std::vector<std::string>(head.begin(), head.begin() + 4), expected) << position;
    EXPECT_TRUE(pieces[1].rasters().empty()) << "kitchen copy has no logo";
  }
  EXPECT_FALSE(last.logoWarning);

  // Turning off receiptClientShowLogo removes the raster even with a valid URL.
  settings.receiptClientShowLogo = false;
  EXPECT_TRUE(print().rasters().empty());
}

TEST_F(RawTicket, BrokenLogoPrintsTheTicketWithAWarning) {
  // '****' is not Base64, so the logo cannot be decoded. The ticket still prints without it, and
  // logoWarning carries kLogoWarningFailed.
  settings.receiptLogoUrl = "data:image/png;base64,****";
  const DecodedReceipt receipt = print();
  EXPECT_TRUE(receipt.rasters().empty());
  EXPECT_EQ(receipt.transcript()[0], "TICKET CLIENT");
  EXPECT_EQ(last.logoWarning, std::string(kLogoWarningFailed));

  settings.receiptLogoUrl = "file:///C:/logo.png";  // not a source a document loads
  print();
  // An unsupported source is skipped without a warning.
  EXPECT_FALSE(last.logoWarning);
}

TEST_F(RawTicket, ReportOrderPrintsTheReportLayout) {
  settings.receiptCheckoutTemplate = "kitchen";  // a report is never a ticket copy
  const data::Order report =
      testing::reportOrder({"Rapport de service", "Periode: 06:00 - 14:00", "",
                            "Total:   120.00 DH", "Note: " + std::string(50, 'x')});
  order = report;
  const DecodedReceipt receipt = print(report);
  EXPECT_THAT(
      receipt.transcript(),
      ElementsAre("velmora", "RAPPORT", kDashes, "Rapport de service", "Periode: 06:00 - 14:00",
                  "Total: 120.00 DH", "Note:", std::string(42, 'x'), std::string(8, 'x'), kDashes,
                  "[QR " + code() + "]", "", "[FEED 3]", "[PARTIAL CUT]"));
  // The shop name and the RAPPORT header are bold, and RAPPORT is centred. Body lines are plain
  // and left-aligned.
  EXPECT_TRUE(receipt.lines()[0].bold);
  EXPECT_TRUE(receipt.lines()[1].bold);
  EXPECT_EQ(receipt.lines()[1].align, Align::Center);
  EXPECT_FALSE(receipt.lines()[2].bold);
  EXPECT_EQ(receipt.lines()[2].align, Align::Left);

  settings.receiptReportTemplate = "compact";
  settings.receiptShowQrManager = false;
  settings.receiptPaperWidth = 58;
  // The compact report drops the shop name, and with receiptShowQrManager off it drops the QR too.
  // The divider stays 32 dashes at 58 mm.
  EXPECT_THAT(print(report).transcript(),
              ElementsAre("RAPPORT", kDashes, "Rapport de service", "Periode: 06:00 - 14:00",
                          "Total: 120.00 DH", kDashes, "[FEED 3]", "[PARTIAL CUT]"));
}

TEST(RawTicketAsync, BuildsOnAWorkerAndAnswersOnTheLoop) {
  // The ticket is built on the single worker, and the callback must come back through the loop.
  // runUntil pumps virtual time until result is set, and the assertion fails if that never
  // happens.
  testing::VirtualTime time;
  runtime::WorkerPool workers(1);
  std::optional<EscPosDocument> result;
  buildEscPosTicketAsync(workers, time.loop, testing::paidCashOrderAtTable(), {}, "french", nullptr,
                         [&](EscPosDocument document) { result = std::move(document); });
  ASSERT_TRUE(time.runUntil([&] { return result.has_value(); }));
  EXPECT_EQ(testing::decodeEscPos(result->bytes).texts().front(), "TICKET CLIENT");
}

}  // namespace
}  // namespace velmora::printing
