/*
 * Checks the HTML receipt pages. buildReceiptHtml renders an order and settings as a printable
 * page whose CSS is sized to the paper, and buildReceiptPreviewHtml renders one with no print
 * script. Tests look for markup fragments with HasSubstr, check sequence with inOrder and repeats
 * with count. They pass a timestamp of 0 that also goes to buildTicketCode, so QR values match.
 * The cases cover layout order, escaping of every order and settings text, kitchen, compact, dual
 * and report layouts, logos, widths and the print script.
 */
#include "terminal/printing/receipt_html.hpp"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "terminal/printing/ticket_code.hpp"
#include "tests/terminal/printing/ticket_fixtures.hpp"

namespace velmora::printing {
namespace {

using ::testing::HasSubstr;
using ::testing::Not;

// Matches may overlap, since the search restarts one character after each hit: 'aa' occurs twice
// in 'aaa'.
std::size_t count(const std::string& text, const std::string& needle) {
  std::size_t n = 0;
  for (std::size_t at = text.find(needle); at != std::string::npos;
       at = text.find(needle, at + 1)) {
    ++n;
  }
  return n;
}

// Each piece appears, in this order.
::testing::AssertionResult inOrder(const std::string& html,
                                   const std::vector<std::string>& pieces) {
  // Each search starts after the end of the previous match, so pieces must appear in list order
  // without overlapping. A failure names the first piece not found.
  std::size_t from = 0;
  for (const std::string& piece : pieces) {
    const std::size_t at = html.find(piece, from);
    if (at == std::string::npos) {
      return ::testing::AssertionFailure() << "missing or out of order: " << piece;
    }
    from = at + piece.size();
  }
  return ::testing::AssertionSuccess();
}

class HtmlTicket : public ::testing::Test {
 protected:
  // The default options add no print script and no width override. The 0 is the timestamp that
  // these tests also give to buildTicketCode.
  std::string page(ReceiptHtmlOptions options = {}) {
    return buildReceiptHtml(order, settings, options, 0);
  }
  data::Order order = testing::paidCashOrderAtTable();
  state::AppSettings settings;
};

TEST_F(HtmlTicket, DefaultClientTicketBlocksInOrder) {
  const std::string html = page();
  EXPECT_TRUE(inOrder(html, {"<title>Impression - ORD-20250115-1130</title>",
                             "<div class=\"receipt-block\">",
                             "<div class=\"header\" style=\"text-align:center\">",
                             "<div class=\"copy-label copy-label-client\">TICKET CLIENT</div>",
                             "<div class=\"shop-name\">velmora</div>",
                             "<div class=\"divider\">--------------------------------</div>",
                             "<div>Ticket: ORD-20250115-1130</div>",
                             "<div>ID Ticket: order-1736937000000</div>",
                             "<div>Date: 15/01/2025 11:30:00</div>",
                             "<div>Table: 4</div>",
                             "<div>Operateur: Samir - Caissier</div>",
                             "<div class=\"item-row item-row-client\">",
                             "<div>2x Cafe noir</div>",
                             "<div class=\"text-right\">12.00 DH = 24.00 DH</div>",
                             "<div>1x Crêpe</div>",
                             "<div class=\"muted\">Note: Nutella</div>",
                             "<div class=\"totals\">",
                             "<div>Sous-total: 38.00 DH</div>",
                             "<div class=\"total bold\">TOTAL: 38.00 DH</div>",
                             "<div class=\"payment\">",
                             "<div>Paiement: CASH</div>",
                             "<div>Recu: 50.00 DH</div>",
                             "<div>Rendu: 12.00 DH</div>",
                             "<div class=\"footer text-center\">",
                             "<div>Merci de votre visite!</div>",
                             "</body>"}));
  // Without options there is no QR block and no print script, and the page takes the 80 mm width
  // with 12 px body text.
  EXPECT_THAT(html, Not(HasSubstr("qr-block\">")));
  EXPECT_THAT(html, Not(HasSubstr("<script>")));
  EXPECT_THAT(html, HasSubstr("width:80mm;max-width:80mm"));
  EXPECT_THAT(html, HasSubstr("font-size:12px"));
  EXPECT_THAT(html, HasSubstr("print-color-adjust:exact"));
  EXPECT_THAT(html, HasSubstr(".shop-name{font-size:16px;font-weight:700;}"));
}

TEST_F(HtmlTicket, EveryTextFromTheOrderOrSettingsIsEscaped) {
  // All five characters &, <, >, " and ' are escaped, as the expected string shows.
  const std::string hostile = "<script>alert(\"x\")</script> & 'co'";
  const std::string escaped =
      "&lt;script&gt;alert(&quot;x&quot;)&lt;/script&gt; &amp; &#39;co&#39;";
  settings.shopName = hostile;
  settings.shopAddress = hostile;
  settings.receiptFooterMessage = hostile;
  settings.receiptFooterNote = hostile;
  settings.receiptWifiPassword = hostile;
  settings.receiptShowWifi = true;
  settings.currency = "<b>";
  // The quote in the URL must be escaped so the src attribute cannot be closed early.
  settings.receiptLogoUrl = "/logo.png\" onerror=\"alert(1)";
  settings.receiptShowQrClient = true;
  order.orderNumber = hostile;
  order.id = hostile;
  order.customerName = hostile;
  order.createdByName = hostile;
  order.paymentMethod = hostile;
  order.items[0].productName = hostile;
  order.items[0].notes = hostile;
  // {true, 80} adds the print script, which is why exactly one <script> is allowed.
  const std::string html = page({true, 80});
  EXPECT_EQ(count(html, "<script>"), 1u);  // only the page's own print script
  EXPECT_THAT(html, Not(HasSubstr("alert(\"x\")")));
  EXPECT_THAT(html, Not(HasSubstr("<b>")));
  EXPECT_THAT(html, Not(HasSubstr("\" onerror")));
  EXPECT_THAT(html, HasSubstr("<title>Impression - " + escaped + "</title>"));
  EXPECT_THAT(html, HasSubstr("<div class=\"shop-name\">" + escaped + "</div>"));
  EXPECT_THAT(html, HasSubstr("<div>2x " + escaped + "</div>"));
  EXPECT_THAT(html, HasSubstr("12.00 &lt;b&gt; = 24.00 &lt;b&gt;"));
  // The hostile text must appear escaped in at least nine places.
  EXPECT_GE(count(html, escaped), 9u);
}

TEST_F(HtmlTicket, ArabicFooterRunsRightToLeft) {
  settings.receiptFooterMessageArabic = "\xD8\xB4\xD9\x83\xD8\xB1\xD8\xA7";
  // The Arabic footer is wrapped with dir and lang so that it runs right to left.
  EXPECT_THAT(page(),
              HasSubstr("<div dir=\"rtl\" lang=\"ar\">\xD8\xB4\xD9\x83\xD8\xB1\xD8\xA7</div>"));
}

TEST_F(HtmlTicket, KitchenCopyWithPricesTaxIdWarningAndCode) {
  settings.receiptCheckoutTemplate = "kitchen";
  settings.receiptKitchenShowPrices = true;
  settings.receiptTaxId = "IF-778";
  settings.receiptShowTaxId = true;
  settings.receiptCenterHeader = false;
  const std::string html = page();
  const std::string code = buildTicketCode(order, 0);
  // Unlike the printed kitchen copy, this one shows the tax ID, and with prices on it still ends
  // in the warning and the QR title and value. receiptCenterHeader off switches the header style
  // to left.
  EXPECT_TRUE(inOrder(
      html,
      {"<div class=\"header\" style=\"text-align:left\">",
       "<div class=\"copy-label copy-label-kitchen\">TICKET CUISINE</div>", "<div>IF: IF-778</div>",
       "<div>Table: 4</div>", "<div>Commande: ORD-20250115-1130</div>",
       "<div>Heure: 11:30:00</div>", "<div class=\"item-row item-row-kitchen\">",
       "<div><span class=\"qty-label\">QTE 2</span> Cafe noir</div>",
       "<div class=\"text-right\">12.00 DH = 24.00 DH</div>",
       "<div class=\"muted\">Note: Nutella</div>",
       "<div class=\"total bold\">TOTAL: 38.00 DH</div>",
       "<div class=\"footer text-center kitchen-warning\">NE PAS REMETTRE AU CLIENT</div>",
       "<div class=\"qr-title\">QR Ticket</div>", "<div class=\"qr-value\">" + code + "</div>"}));
  // The kitchen copy has neither a shop name nor a subtotal.
  EXPECT_THAT(html, Not(HasSubstr("shop-name\">")));
  EXPECT_THAT(html, Not(HasSubstr("Sous-total")));
}

TEST_F(HtmlTicket, CompactClientCopy) {
  settings.receiptCheckoutTemplate = "compact";
  settings.receiptShowWifi = true;
  settings.receiptWifiPassword = "cafe2025";
  const std::string html = page();
  // The compact copy drops these lines even with WiFi on.
  for (const char* dropped :
       {"ID Ticket:", "Table:", "Operateur:", "Sous-total:", "Paiement:", "WiFi:"}) {
    EXPECT_THAT(html, Not(HasSubstr(dropped))) << dropped;
  }
  EXPECT_THAT(html, HasSubstr("<div>Ticket: ORD-20250115-1130</div>"));
  // Compact uses 11 px body text and a 14 px shop name, against 12 px and 16 px by default.
  EXPECT_THAT(html, HasSubstr("font-size:11px;line-height"));  // compact body size
  EXPECT_THAT(html, HasSubstr(".shop-name{font-size:14px"));
}

TEST_F(HtmlTicket, DualPrintingTearsBetweenCopies) {
  settings.receiptEnableDualPrint = true;
  settings.receiptCheckoutTemplate = "kitchen";
  const std::string html = page();
  // There is one tear between the two copies and none after the last. With the kitchen template
  // the kitchen copy comes first.
  EXPECT_EQ(count(html, "<div class=\"tear\"></div>"), 1u);
  EXPECT_TRUE(inOrder(html, {"TICKET CUISINE", "<div class=\"tear\"></div>", "TICKET CLIENT"}));
}

TEST_F(HtmlTicket, LogoImageWithItsPositionAndSizeClasses) {
  // The spaces around the URL are trimmed in the src attribute.
  settings.receiptLogoUrl = "  /assets/logo.png ";
  settings.receiptLogoPosition = "middle";
  settings.receiptLogoSize = "xlarge";
  settings.receiptEnableDualPrint = true;
  settings.receiptCheckoutTemplate = "kitchen";
  const std::string html = page({false, 58});
  // Only the client copy carries the image, placed after its label for the middle position.
  EXPECT_EQ(count(html, "<img "), 1u);  // the client copy only
  EXPECT_TRUE(inOrder(html, {"TICKET CLIENT",
                             "<img class=\"shop-logo shop-logo-pos-middle shop-logo-size-xlarge\" "
                             "src=\"/assets/logo.png\" alt=\"logo\">",
                             "shop-name"}));
  // The xlarge class caps the logo at 124 × 48 px.
  EXPECT_THAT(html, HasSubstr(".shop-logo-size-xlarge{max-width:124px;max-height:48px;}"));
  EXPECT_THAT(html, HasSubstr("width:58mm;max-width:58mm"));
}

TEST_F(HtmlTicket, WidthAndPrintScript) {
  settings.receiptPaperWidth = 58;
  EXPECT_THAT(page(), HasSubstr("width:58mm"));
  // The width in the options overrides the 58 mm setting, and 72 maps to the 80 mm layout.
  EXPECT_THAT(page({false, 72}), HasSubstr("width:80mm"));
  // A nullopt width leaves the setting in charge. true adds a script calling window.print() and
  // window.close().
  const std::string printing = page({true, std::nullopt});
  EXPECT_THAT(printing, HasSubstr("window.print()"));
  EXPECT_THAT(printing, HasSubstr("window.close()"));
}

TEST_F(HtmlTicket, PreviewResolvesWidthFromThePrinterAndNeverPrints) {
  // With no width in the options, the printer name gives 58 mm, and an explicit {80} wins over it.
  settings.windowsSelectedPrinter = "XP-58mm";
  EXPECT_THAT(buildReceiptPreviewHtml(order, settings, {}, 0), HasSubstr("width:58mm"));
  const std::string wide = buildReceiptPreviewHtml(order, settings, {80}, 0);
  EXPECT_THAT(wide, HasSubstr("width:80mm"));
  // The preview never carries the print script.
  EXPECT_THAT(wide, Not(HasSubstr("<script>")));
}

TEST(HtmlReport, TitleHeadersLinesAndCode) {
  state::AppSettings settings;
  settings.receiptShowBusinessName = false;  // the HTML report shows the name anyway
  settings.receiptLogoUrl = "/assets/logo.png";
  const data::Order report = testing::reportOrder({"Rapport <de> service", "  Total:  120 DH  "});
  // Report lines are escaped, trimmed and have repeated spaces collapsed. The logo, shop name,
  // RAPPORT header, lines and QR follow in that order.
  const std::string html = buildReceiptHtml(report, settings, {}, 0);
  EXPECT_TRUE(inOrder(
      html, {"<title>Rapport de service</title>", "font-size:12px",
             "<img class=\"shop-logo shop-logo-pos-top", "<div class=\"header\">velmora</div>",
             "<div class=\"header\">RAPPORT</div>", "<div class=\"divider\">",
             "<div class=\"line\">Rapport &lt;de&gt; service</div>",
             "<div class=\"line\">Total: 120 DH</div>", "<div class=\"divider\">",
             "<div class=\"qr-block\">QR: " + buildTicketCode(report, 0) + "</div>"}));

  settings.receiptReportTemplate = "compact";
  settings.receiptShowQrManager = false;
  data::Order untitled = report;
  // Without a customerName the title falls back to RAPPORT.
  untitled.customerName.reset();
  const std::string compact = buildReceiptHtml(untitled, settings, {}, 0);
  EXPECT_THAT(compact, HasSubstr("<title>RAPPORT</title>"));
  // The compact report drops the shop name, and receiptShowQrManager off drops the QR.
  EXPECT_THAT(compact, Not(HasSubstr("<div class=\"header\">velmora</div>")));
  EXPECT_THAT(compact, Not(HasSubstr("QR: ")));
}

}  // namespace
}  // namespace velmora::printing
