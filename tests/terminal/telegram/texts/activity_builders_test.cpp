/*
 * Pins the exact text of the printer failure, excessive voids, no-sales window, sync failure, risk
 * flag and smart recommendation alerts in French, with spot checks of Darija output. Each builder
 * takes an alert struct and the current moment from the fixture's testNow. The clock line shows
 * that moment unless the struct carries its own time, as the printer failure and risk flag cases
 * do. The tests also fix which lines are optional, how an unknown kind falls back, and that user
 * text is escaped and redacted before it is placed inside the HTML markup.
 */
#include <gtest/gtest.h>

#include "builder_fixture.hpp"
#include "terminal/telegram/builders.hpp"

namespace velmora::telegram {
namespace {

using testing::testNow;

TEST(PrinterFailureBuilder, KindRepeatAndPrinter) {
  const PrinterFailureAlert failure{.printerName = "Cuisine",
                                    .errorKind = "paper_jam",
                                    .repeatCount = 3,
                                    .occurredAt = runtime::fromLocal(2026, 1, 15, 12, 1)};
  // The clock line reads 12:01 from occurredAt, not the 14:30 test moment. The kind paper_jam maps
  // to its label, and a repeat count of 3 adds the repeat line with the 30 minute window.
  EXPECT_EQ(buildPrinterFailureAlert(failure, testNow()),
            "🖨 <b>Panne imprimante</b>\n"
            "🕐 12:01\n"
            "🖨 Cuisine\n"
            "Type: <b>Bourrage papier</b>\n"
            "⚠️ 3e panne en 30 min\n"
            "<i>Vérifier la connexion et redémarrer si nécessaire.</i>");
}

TEST(PrinterFailureBuilder, EveryKindHasItsTextInDarija) {
  const struct {
    const char* kind;
    const char* text;
  } cases[] = {{"offline", "غير متصل"},
               {"timeout", "انتهت المهلة"},
               {"paper_jam", "انحشار الورق"},
               {"connection", "خطأ في الاتصال"},
               {"unknown", "خطأ غير معروف"}};
  for (const auto& c : cases) {
    // Only errorKind and lang are set, so repeatCount keeps its default; the test expects the kind
    // label in the type line and no repeat line at all.
    const std::string text =
        buildPrinterFailureAlert({.errorKind = c.kind, .lang = Lang::darija}, testNow());
    EXPECT_NE(text.find(std::string("النوع: <b>") + c.text + "</b>"), std::string::npos) << c.kind;
    EXPECT_EQ(text.find("العطل رقم"), std::string::npos);
  }
}

TEST(PrinterFailureBuilder, UnknownKindStaysEscaped) {
  const std::string text = buildPrinterFailureAlert({.errorKind = "<x>"}, testNow());
  // An unknown kind has no catalogue entry, so the label falls back to the key
  // alert.printer_failure.<x> itself, and that key is still escaped as HTML.
  EXPECT_NE(text.find("Type: <b>alert.printer_failure.&lt;x&gt;</b>"), std::string::npos);
}

TEST(ExcessiveVoidsBuilder, CountWindowAndThreshold) {
  // The counts are bolded in the body, and the threshold only appears in the closing italic line.
  EXPECT_EQ(buildExcessiveVoidsAlert({.count = 6, .windowMinutes = 30, .threshold = 3}, testNow()),
            "⚠️ <b>Annulations excessives</b>\n"
            "🕐 14:30\n"
            "<b>6</b> annulations en <b>30 min</b>.\n"
            "<i>Seuil habituel: 3 annulations. À surveiller.</i>");
}

TEST(NoSalesWindowBuilder, LastSaleWhenKnown) {
  // With lastSaleTime given, a last-sale line shows its local time. The second check leaves it
  // unset and expects that line to be absent from the Darija text.
  EXPECT_EQ(buildNoSalesWindowAlert({.minutesSinceLastSale = 95,
                                     .lastSaleTime = runtime::fromLocal(2026, 1, 15, 12, 55)},
                                    testNow()),
            "🔇 <b>Fenêtre sans vente</b>\n"
            "🕐 14:30\n"
            "Aucune vente depuis <b>95 min</b>.\n"
            "Dernière vente: 12:55\n"
            "<i>Vérifier que le commerce est ouvert et opérationnel.</i>");
  EXPECT_EQ(buildNoSalesWindowAlert({.minutesSinceLastSale = 95, .lang = Lang::darija}, testNow())
                .find("آخر بيع"),
            std::string::npos);
}

TEST(SyncFailureBuilder, DetailIsRedacted) {
  // The token-shaped run becomes the redaction marker and the angle brackets are escaped, while
  // the status text before them stays readable.
  EXPECT_EQ(
      buildSyncFailureAlert({.detail = "HTTP 401 token=abcdefghijklmnopqrstu <html>"}, testNow()),
      "🔄 <b>Échec synchronisation</b>\n"
      "🕐 14:30\n"
      "Impossible de synchroniser les données. Vérifier la connexion.\n"
      "Note: HTTP 401 [REDACTÉ] &lt;html&gt;\n"
      "<i>Vérifier la connexion réseau et réessayer.</i>");
}

TEST(RiskFlagBuilder, SummaryAndActorReference) {
  // The clock line uses triggeredAt, the summary's > is escaped, and the actor reference sits in a
  // code tag. The exact expected text also shows that severity critical adds no line.
  EXPECT_EQ(buildRiskFlagAlert({.summary = "5 remises > 20% en 1h",
                                .actorRef = "0b873285",
                                .triggeredAt = runtime::fromLocal(2026, 1, 15, 10, 0),
                                .severity = "critical"},
                               testNow()),
            "🚩 <b>Signal de risque</b>\n"
            "🕐 10:00\n"
            "5 remises &gt; 20% en 1h\n"
            "Réf. acteur: <code>0b873285</code>\n"
            "<i>Consulter les journaux d'audit pour plus de détails.</i>");
}

TEST(SmartRecommendationBuilder, KindProductAndRoundedConfidence) {
  // A confidence of 0.875 shows as 88%, so the percentage is rounded rather than cut to 87.
  // bundle_suggestion picks the gift emoji and its suggestion label.
  EXPECT_EQ(buildSmartRecommendationAlert({.type = "bundle_suggestion",
                                           .productName = "Msemen",
                                           .reason = "souvent pris avec le thé",
                                           .action = "proposer un menu",
                                           .confidence = 0.875},
                                          testNow()),
            "💡 <b>Recommandation</b>\n"
            "🕐 14:30\n"
            "🎁 Suggérer un menu: <b>Msemen</b>\n"
            "Raison: souvent pris avec le thé\n"
            "Action: <b>proposer un menu</b>\n"
            "<i>Niveau de confiance: 88%</i>");
  // upsell selects a different emoji and label, and a confidence of 0.5 shows as 50%.
  const std::string darija = buildSmartRecommendationAlert(
      {.type = "upsell", .productName = "أتاي", .confidence = 0.5, .lang = Lang::darija},
      testNow());
  EXPECT_NE(darija.find("⬆️ اقتراح منتج أفضل: <b>أتاي</b>"),
            std::string::npos);
  EXPECT_NE(darija.find("<i>مستوى الثقة: 50%</i>"), std::string::npos);
}

}  // namespace
}  // namespace velmora::telegram
