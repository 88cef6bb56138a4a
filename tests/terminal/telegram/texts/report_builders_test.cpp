#include <gtest/gtest.h>

#include "builder_fixture.hpp"
#include "terminal/telegram/builders.hpp"

namespace velmora::telegram {
namespace {

using testing::testNow;

std::vector<RankedSale> sixSales() {
  std::vector<RankedSale> sales;
  for (int i = 1; i <= 6; ++i) {
    sales.push_back({.name = "Produit " + std::to_string(i), .quantity = 10.0 - i, .revenue = 5});
  }
  return sales;
}

TEST(HourlySummaryBuilder, TwoDigitHourTitleAndFiveMedalLines) {
  const HourlySummaryAlert hour{
      .hour = 9, .totalOrders = 12, .totalRevenue = 340, .topItems = sixSales()};
  EXPECT_EQ(buildHourlySummaryAlert(hour, testNow()),
            "📊 <b>Top ventes — 09h00</b>\n"
            "📅 15/01/2026\n"
            "Commandes: <b>12</b>\n"
            "Chiffre d'affaires: <b>340.00 DH</b>\n"
            "<b>Meilleures ventes:</b>\n"
            "  🥇 Produit 1 — <b>9×</b> / 5.00 DH\n"
            "  🥈 Produit 2 — <b>8×</b> / 5.00 DH\n"
            "  🥉 Produit 3 — <b>7×</b> / 5.00 DH\n"
            "  4. Produit 4 — <b>6×</b> / 5.00 DH\n"
            "  5. Produit 5 — <b>5×</b> / 5.00 DH");
}

TEST(HourlySummaryBuilder, DarijaWithoutItems) {
  EXPECT_EQ(buildHourlySummaryAlert({.hour = 17, .lang = Lang::darija}, testNow()),
            "📊 <b>أحسن مبيعات — 17h00</b>\n"
            "📅 15/01/2026\n"
            "الطلبات: <b>0</b>\n"
            "رقم المعاملات: <b>0.00 DH</b>\n"
            "<i><i>لا توجد بيانات متاحة.</i></i>");
}

TEST(DailySummaryBuilder, FullFormLineByLine) {
  const DailySummaryAlert day{.date = runtime::fromLocal(2026, 1, 14, 23),
                              .ordersCount = 64,
                              .totalRevenue = 1875,
                              .avgOrderValue = 29.296875,
                              .cashOrders = 40,
                              .cancelledOrders = 3,
                              .topSeller = "Café <crème>",
                              .topSellerCount = 31,
                              .busiestHour = 9,
                              .totalExpenses = 250,
                              .netRevenue = 1625,
                              .targetRevenue = 2500};
  EXPECT_EQ(buildDailySummaryAlert(day, testNow()),
            "📊 <b>Résumé journalier</b>\n"
            "📅 14/01/2026\n"
            "Commandes: <b>64</b>\n"
            "Chiffre d'affaires: <b>1875.00 DH</b>\n"
            "Panier moyen: <b>29.30 DH</b>\n"
            "💵 Espèces: 40 | 💳 Carte: 0\n"
            "❌ Annulé: <b>3</b>\n"
            "\n"
            "🏆 Meilleur produit: <b>Café &lt;crème&gt;</b> (31×)\n"
            "⏰ Heure de pointe: <b>9h</b>\n"
            "💸 Dépenses: 250.00 DH\n"
            "📈 Net estimé: <b>1625.00 DH</b>\n"
            "🎯 Objectif: 75% atteint");
}

TEST(DailySummaryBuilder, OptionalLinesStayOut) {
  const std::string text =
      buildDailySummaryAlert({.ordersCount = 0, .totalRevenue = 0, .topSeller = "Thé"}, testNow());
  EXPECT_EQ(text,
            "📊 <b>Résumé journalier</b>\n"
            "📅 15/01/2026\n"
            "Commandes: <b>0</b>\n"
            "Chiffre d'affaires: <b>0.00 DH</b>");
}

TEST(DailySummaryBuilder, ShortFormAlwaysFrench) {
  EXPECT_EQ(buildDailySummaryShort(412.5, 17, "MAD", testNow()),
            "📊 <b>Résumé journalier</b>\n"
            "📅 15/01/2026\n"
            "Commandes: <b>17</b>\n"
            "Chiffre d'affaires: <b>412.50 MAD</b>");
  EXPECT_EQ(buildDailySummaryShort(std::nullopt, std::nullopt, "", testNow()),
            "📊 <b>Résumé journalier</b>\n"
            "📅 15/01/2026\n"
            "Commandes: <b>0</b>\n"
            "Chiffre d'affaires: <b>0.00 DH</b>");
}

TEST(WeeklyBriefingBuilder, LineByLineWithBlankLines) {
  const WeeklyBriefingAlert week{.weekLabel = "Semaine du 12/01/2026",
                                 .ordersCount = 410,
                                 .totalRevenue = 12000,
                                 .avgDailyRevenue = 1714.2857,
                                 .growthPct = 4.25,
                                 .bestDay = DayFigure{"Sam.", 2600},
                                 .worstDay = DayFigure{"Lun.", 900},
                                 .topProducts = {{"Café", 300, 3600}, {"Thé", 120, 1200}}};
  EXPECT_EQ(buildWeeklyBriefingAlert(week),
            "📈 <b>Bilan hebdomadaire</b>\n"
            "📅 Semaine du 12/01/2026\n"
            "Commandes: <b>410</b>\n"
            "Chiffre d'affaires: <b>12000.00 DH</b>\n"
            "Moy. journalière: <b>1714.29 DH</b>\n"
            "📈 Croissance: <b>+4.3%</b>\n"
            "\n"
            "🥇 Meilleur jour: <b>Sam.</b> — 2600.00 DH\n"
            "⬇️ Jour le plus faible: <b>Lun.</b> — 900.00 DH\n"
            "\n"
            "<b>🏆 Produits:</b>\n"
            "  🥇 Café — <b>300×</b> / 3600.00 DH\n"
            "  🥈 Thé — <b>120×</b> / 1200.00 DH");
}

TEST(WeeklyBriefingBuilder, FallingGrowthAndDarija) {
  const std::string text = buildWeeklyBriefingAlert(
      {.weekLabel = "أسبوع 12/01/2026", .growthPct = -7.5, .lang = Lang::darija});
  EXPECT_EQ(text,
            "📈 <b>تقرير الأسبوع</b>\n"
            "📅 أسبوع 12/01/2026\n"
            "الطلبات: <b>0</b>\n"
            "رقم المعاملات: <b>0.00 DH</b>\n"
            "📉 النمو: <b>-7.5%</b>");
}

TEST(PredictiveBuilder, VarianceAndConfidence) {
  const struct {
    double variance;
    const char* level;
    const char* varianceLine;
    const char* confidenceLine;
  } cases[] = {
      {0.004, "high", "✅ Dans les objectifs", "<i>Confiance élevée</i>"},
      {150, "medium", "📈 En avance de <b>150.00 DH</b>", "<i>Confiance moyenne</i>"},
      {-80.5, "low", "📉 En retard de <b>80.50 DH</b>", "<i>Confiance faible</i>"},
      {-80.5, "", "📉 En retard de <b>80.50 DH</b>", "<i>Confiance faible</i>"},
  };
  for (const auto& c : cases) {
    const PredictiveAlert projection{.currentRevenue = 900,
                                     .projectedRevenue = 2150,
                                     .dailyTarget = 2000,
                                     .variance = c.variance,
                                     .confidenceLevel = c.level};
    EXPECT_EQ(buildPredictiveAlert(projection, testNow()),
              std::string("🎯 <b>Projection fin de journée</b>\n"
                          "📅 15/01/2026\n"
                          "Chiffre d'affaires (actuel): <b>900.00 DH</b>\n"
                          "Projection: <b>2150.00 DH</b>\n"
                          "Objectif: <b>2000.00 DH</b>\n") +
                  c.varianceLine + "\n" + c.confidenceLine);
  }
}

TEST(SalesTeamReportBuilder, RanksOrNoData) {
  const SalesTeamReport report{.title = "Rapport caisse",
                               .periodLabel = "08:00 -> 16:00",
                               .totalRevenue = 800,
                               .ordersCount = 30,
                               .topCashiers = {{"Salma", 20, 550}, {"Karim", 10, 250}},
                               .topItems = {}};
  EXPECT_EQ(buildSalesTeamReport(report),
            "📈 <b>Rapport caisse</b>\n"
            "Période: 08:00 -&gt; 16:00\n"
            "Chiffre d'affaires: <b>800.00 DH</b>\n"
            "Commandes: <b>30</b>\n"
            "<b>Équipe</b>\n"
            "  1. Salma — 20 cmd / 550.00 DH\n"
            "  2. Karim — 10 cmd / 250.00 DH\n"
            "<b>Produits</b>\n"
            "  <i><i>Aucune donnée disponible.</i></i>");
}

}  // namespace
}  // namespace velmora::telegram
