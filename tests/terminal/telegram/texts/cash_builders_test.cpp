/*
 * Fixes the text of the cash mismatch, shift close, late shift close and shift anomaly alerts. The
 * cash mismatch and shift close builders turn a signed difference into one of three lines: exact,
 * short or over. The cases probe the rounding edge around half a cent. The shift close builder is
 * first tested against a complete shift. Fields are then removed one by one to show which lines
 * are optional and when it drops to a one-line fallback.
 */
#include <gtest/gtest.h>

#include "builder_fixture.hpp"
#include "terminal/telegram/builders.hpp"

namespace velmora::telegram {
namespace {

using testing::testNow;

TEST(CashMismatchBuilder, DifferenceReadsExactOverOrShort) {
  // Each case is a counted amount, its two-decimal display and the balance line expected from
  // counted minus 100. 100.004 and 99.996 differ by 0.004, under half a cent, and read exact,
  // while 100.02 already counts as a 0.02 excess.
  const struct {
    double counted;
    const char* countedText;
    const char* balance;
  } cases[] = {
      {100.004, "100.00 DH", "✅ Caisse exacte"},
      {99.996, "100.00 DH", "✅ Caisse exacte"},
      {87.5, "87.50 DH", "📉 Manque de <b>12.50 DH</b>"},
      {105.25, "105.25 DH", "📈 Excédent de <b>5.25 DH</b>"},
      {100.02, "100.02 DH", "📈 Excédent de <b>0.02 DH</b>"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(
        buildCashMismatchAlert(
            {.expectedCash = 100, .countedCash = c.counted, .cashierName = "Salma"}, testNow()),
        std::string("💰 <b>Écart de caisse</b>\n"
                    "🕐 14:30\n"
                    "👤 Caissier: <b>Salma</b>\n"
                    "Attendu: <b>100.00 DH</b>\n"
                    "Compté: <b>") +
            c.countedText + "</b>\n" + c.balance +
            "\n<i>Vérifier les transactions et les justificatifs.</i>")
        << c.counted;
  }
}

TEST(CashMismatchBuilder, DarijaWithoutCashier) {
  // Without a cashier name the cashier line is left out; 37.5 counted against 50 expected gives a
  // 12.50 shortfall.
  EXPECT_EQ(buildCashMismatchAlert({.expectedCash = 50, .countedCash = 37.5, .lang = Lang::darija},
                                   testNow()),
            "💰 <b>فرق في الصندوق</b>\n"
            "🕐 14:30\n"
            "المتوقع: <b>50.00 DH</b>\n"
            "المحسوب: <b>37.50 DH</b>\n"
            "📉 عجز بمبلغ <b>12.50 DH</b>\n"
            "<i>يرجى مراجعة المعاملات والتحقق من السجلات.</i>");
}

ShiftCloseAlert closedShift() {
  return {.cashierName = "Salma",
          .openedAt = runtime::fromLocal(2026, 1, 15, 8, 0),
          .closedAt = runtime::fromLocal(2026, 1, 15, 16, 5),
          .totalSales = 1520.5,
          .totalOrders = 48,
          .cashSales = 1000,
          .cardSales = 520.5,
          .totalDiscounts = 12,
          .cancelledOrders = 2,
          .openingAmount = 200,
          .closingAmount = 1187.5,
          .cashDifference = -12.5};
}

TEST(ShiftCloseBuilder, LineByLine) {
  // Open 08:00 to closed 16:05 is 8 hours 5 minutes, shown as 8h05. Discounts are shown with a
  // leading minus sign.
  EXPECT_EQ(buildShiftCloseAlert(closedShift()),
            "🔐 <b>Clôture de caisse</b>\n"
            "📅 15/01/2026\n"
            "👤 Caissier: <b>Salma</b>\n"
            "⏱ Ouvert 08:00 → Fermé 16:05 (<b>8h05</b>)\n"
            "💰 Ventes: <b>1520.50 DH</b>\n"
            "📋 Commandes: <b>48</b>\n"
            "💵 Espèces: 1000.00 DH  |  💳 Carte: 520.50 DH\n"
            "🏷 Remise: <b>-12.00 DH</b>\n"
            "❌ Annulé: <b>2</b>\n"
            "Ouverture: 200.00 DH\n"
            "Clôture: 1187.50 DH\n"
            "📉 Manque de <b>12.50 DH</b>\n"
            "<i>Caisse fermée avec succès.</i>");
}

TEST(ShiftCloseBuilder, DrawerLinesNeedBothAmounts) {
  ShiftCloseAlert shift = closedShift();
  // With the opening amount gone, both drawer lines and the shortfall line are dropped, even
  // though cashDifference is still -12.5. Zero discounts and zero cancelled orders drop their
  // lines too.
  shift.openingAmount.reset();
  shift.totalDiscounts = 0;
  shift.cancelledOrders = 0;
  const std::string text = buildShiftCloseAlert(shift);
  EXPECT_EQ(text.find("Ouverture"), std::string::npos);
  EXPECT_EQ(text.find("Manque"), std::string::npos);
  EXPECT_EQ(text.find("Remise"), std::string::npos);
  EXPECT_EQ(text.find("Annulé"), std::string::npos);
  shift = closedShift();
  // 0.004 rounds to zero and reads exact, on a line of its own.
  shift.cashDifference = 0.004;
  EXPECT_NE(buildShiftCloseAlert(shift).find("\n✅ Caisse exacte\n"), std::string::npos);
  // With no difference at all there is no balance line, not even the exact one.
  shift.cashDifference.reset();
  EXPECT_EQ(buildShiftCloseAlert(shift).find("Caisse exacte"), std::string::npos);
}

TEST(ShiftCloseBuilder, ShortShiftAndFallback) {
  ShiftCloseAlert shift = closedShift();
  // 59,999 ms is one millisecond short of a minute, and the duration shows 0 min, so partial
  // minutes are rounded down.
  shift.closedAt = *shift.openedAt + 59'999;
  EXPECT_NE(buildShiftCloseAlert(shift).find("(<b>0 min</b>)"), std::string::npos);
  // Without a close time the builder returns only the title and the escaped cashier name on one
  // line.
  shift.closedAt.reset();
  shift.cashierName = "Sal<ma>";
  EXPECT_EQ(buildShiftCloseAlert(shift), "🔐 Clôture de caisse — Sal&lt;ma&gt;");
}

TEST(LateShiftCloseBuilder, LimitAndMinutes) {
  EXPECT_EQ(buildLateShiftCloseAlert({.cashierName = "Karim", .limitHours = 10, .minutesLate = 45},
                                     testNow()),
            "⏰ <b>Clôture en retard</b>\n"
            "🕐 14:30\n"
            "👤 Caissier: <b>Karim</b>\n"
            "La caisse est toujours ouverte après 10h.\n"
            "Retard: <b>45 min</b>\n"
            "<i>Veuillez fermer la caisse ou vérifier l'état du caissier.</i>");
}

TEST(ShiftAnomalyBuilder, KindAndRedactedNote) {
  // The anomaly kind is escaped, and the email address in the note is replaced by the redaction
  // marker.
  EXPECT_EQ(buildShiftAnomalyAlert("drawer<open>", "vu par ali@example.ma", Lang::fr, testNow()),
            "🔔 <b>Anomalie caisse</b>\n"
            "🕐 14:30\n"
            "Type: drawer&lt;open&gt;\n"
            "Note: vu par [REDACTÉ]");
  // An empty note leaves out the note line, and the text ends at the kind line with no trailing
  // newline.
  EXPECT_EQ(buildShiftAnomalyAlert("x", "", Lang::darija, testNow()),
            "🔔 <b>شذوذ في الصندوق</b>\n🕐 14:30\nالنوع: x");
}

}  // namespace
}  // namespace velmora::telegram
