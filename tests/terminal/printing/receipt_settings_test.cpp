/*
 * Table-driven tests of the receipt settings layer. normalizeReceiptSettings turns raw AppSettings
 * into a ReceiptSettings that holds cleaned values plus derived choices. The helpers for density,
 * separators, logo sources, the HTML logo box and receipt width are checked against fixed inputs.
 * Each table includes unknown or oddly cased input, so the expected rows show the fallback each
 * function takes.
 */
#include "terminal/printing/receipt_settings.hpp"

#include <gtest/gtest.h>

namespace velmora::printing {
namespace {

TEST(NormalizeReceiptSettings, TemplatesAndDerivedChoices) {
  struct Case {
    std::string checkout, client, mode;
    std::string checkoutOut, clientOut;
    CopyKind primary;
    bool compact;
    int lineSpacing;
  };
  // The rows show these rules. A "compact" checkout turns a "classique" client template into
  // "compact" but leaves "promo". An unknown or empty checkout becomes "client", and an unknown
  // client template becomes "classique". A compact checkout or a compact client template makes
  // compactClient true and fixes line spacing at 3 whatever the mode. Otherwise "large" gives 5
  // and any other mode 4. Only a "kitchen" checkout makes Kitchen the primary copy.
  const std::vector<Case> cases = {
      {"client", "classique", "standard", "client", "classique", CopyKind::Client, false, 4},
      {"kitchen", "promo", "large", "kitchen", "promo", CopyKind::Kitchen, false, 5},
      {"compact", "classique", "large", "compact", "compact", CopyKind::Client, true, 3},
      {"compact", "promo", "standard", "compact", "promo", CopyKind::Client, true, 3},
      {"fancy", "compact", "standard", "client", "compact", CopyKind::Client, true, 3},
      {"", "whatever", "odd", "client", "classique", CopyKind::Client, false, 4},
  };
  for (const Case& c : cases) {
    state::AppSettings s;
    s.receiptCheckoutTemplate = c.checkout;
    s.receiptClientTemplate = c.client;
    s.receiptTemplateMode = c.mode;
    const ReceiptSettings r = normalizeReceiptSettings(s);
    // Tags any failure with the input triple, because the loop would otherwise report every case
    // at the same place.
    SCOPED_TRACE(c.checkout + "/" + c.client + "/" + c.mode);
    EXPECT_EQ(r.values.receiptCheckoutTemplate, c.checkoutOut);
    EXPECT_EQ(r.values.receiptClientTemplate, c.clientOut);
    EXPECT_EQ(r.primaryCopy, c.primary);
    EXPECT_EQ(r.compactClient, c.compact);
    EXPECT_EQ(r.density.lineSpacing, c.lineSpacing);
  }
}

// Empty shop name and currency fall back to defaults. The kitchen logo is forced off even when
// requested, and clientLogo follows receiptClientShowLogo.
TEST(NormalizeReceiptSettings, EmptyShopTextsTakeDefaultsAndKitchenLogoIsOff) {
  state::AppSettings s;
  s.shopName = "";
  s.currency = "";
  s.receiptKitchenShowLogo = true;
  s.receiptClientShowLogo = false;
  const ReceiptSettings r = normalizeReceiptSettings(s);
  EXPECT_EQ(r.values.shopName, "velmora");
  EXPECT_EQ(r.values.currency, "DH");
  EXPECT_FALSE(r.values.receiptKitchenShowLogo);
  EXPECT_FALSE(r.clientLogo);
}

TEST(DensityPreset, Table) {
  EXPECT_EQ(densityPreset("compact"), (DensityPreset{false, 3, 11, 14}));
  EXPECT_EQ(densityPreset("large"), (DensityPreset{true, 5, 13, 18}));
  EXPECT_EQ(densityPreset("standard"), (DensityPreset{true, 4, 12, 16}));
  // "Large" gets the standard preset, so the name match is case-sensitive and standard is the
  // fallback.
  EXPECT_EQ(densityPreset("Large"), (DensityPreset{true, 4, 12, 16}));
}

TEST(SeparatorLine, ThirtyTwoOfTheStyleCharacter) {
  EXPECT_EQ(separatorLine("equal"), std::string(32, '='));
  EXPECT_EQ(separatorLine("dot"), std::string(32, '.'));
  EXPECT_EQ(separatorLine("dash"), std::string(32, '-'));
  // An unknown style falls back to dashes.
  EXPECT_EQ(separatorLine("wavy"), std::string(32, '-'));
}

TEST(LogoSource, OnlyInlineImagesWebAddressesAndApplicationPaths) {
  // The input is trimmed, and the scheme check ignores case for http. Only data URLs with an
  // image/ type, web addresses and paths starting with "/" are returned. File URLs, bare names,
  // other schemes and the empty string give nullopt.
  const std::vector<std::pair<std::string, std::optional<std::string>>> cases = {
      {"data:image/png;base64,AAAA", "data:image/png;base64,AAAA"},
      {"  https://cdn.local/logo.png \n", "https://cdn.local/logo.png"},
      {"HTTP://cdn.local/logo.png", "HTTP://cdn.local/logo.png"},
      {"/assets/logo.png", "/assets/logo.png"},
      {"file:///C:/logo.png", std::nullopt},
      {"logo.png", std::nullopt},
      {"data:text/html,<b>x</b>", std::nullopt},
      {"javascript:alert(1)", std::nullopt},
      {"", std::nullopt},
  };
  for (const auto& [input, expected] : cases)
    EXPECT_EQ(acceptedLogoSource(input), expected) << input;
}

TEST(HtmlLogoBox, ByPaperWidth) {
  EXPECT_EQ(htmlLogoBox("small", 58).width, 64);
  EXPECT_EQ(htmlLogoBox("normal", 80).height, 42);
  EXPECT_EQ(htmlLogoBox("xlarge", 80).width, 178);
  // An unknown size name still yields a box, here 84 wide on 58 mm paper.
  EXPECT_EQ(htmlLogoBox("giant", 58).width, 84);
}

TEST(ResolveReceiptWidth, ModeThenPrinterNameThenPaperWidth) {
  struct Case {
    const char* name;
    std::string settingsMode;
    std::optional<std::string> selectedPrinter;
    int paperWidth;
    std::optional<std::string> mode;
    std::optional<std::string> device;
    int expected;
  };
  // Priority, traced by the rows: an explicit "58"/"80" mode argument comes first, then a
  // "58"/"80" settings mode, then the device name, then the selected printer, then the paper
  // width. In names, 58, 2-Inch and 2" mean 58, while 80 and 3" mean 80, and when both 58 and 80
  // appear, 58 wins. With no mark, paper width 58 gives 58 and any other width 80. An unknown mode
  // such as "60", or "auto", falls through to the names.
  const std::vector<Case> cases = {
      {"explicit 58", "auto", "POS-80", 80, "58", std::nullopt, 58},
      {"settings mode 80", "80", "POS-58", 58, std::nullopt, std::nullopt, 80},
      {"device name mark", "auto", std::nullopt, 80, std::nullopt, "XP-58mm Thermal", 58},
      {"device before selected", "auto", "Printer 58 mm", 58, std::nullopt, "TM 3\" front", 80},
      {"selected printer", "auto", "EPSON 80MM", 58, std::nullopt, std::nullopt, 80},
      {"inch mark", "auto", "Receipt 2-Inch", 80, std::nullopt, std::nullopt, 58},
      {"quote mark", "auto", "Star 2\" mobile", 80, std::nullopt, std::nullopt, 58},
      {"both marks: 58 wins", "auto", "POS58 / POS80 combo", 80, std::nullopt, std::nullopt, 58},
      {"no mark, paper 58", "auto", "Office Laser", 58, std::nullopt, std::nullopt, 58},
      {"no mark, paper other", "auto", std::nullopt, 76, std::nullopt, std::nullopt, 80},
      {"unknown mode", "60", std::nullopt, 80, "auto", "pos-58", 58},
  };
  for (const Case& c : cases) {
    state::AppSettings s;
    s.windowsReceiptWidthMode = c.settingsMode;
    s.windowsSelectedPrinter = c.selectedPrinter;
    s.receiptPaperWidth = c.paperWidth;
    // The views point into the case's strings, which outlive the call.
    const auto mode = c.mode ? std::optional<std::string_view>(*c.mode) : std::nullopt;
    const auto device = c.device ? std::optional<std::string_view>(*c.device) : std::nullopt;
    EXPECT_EQ(resolveReceiptWidth(s, mode, device), c.expected) << c.name;
  }
}

}  // namespace
}  // namespace velmora::printing
