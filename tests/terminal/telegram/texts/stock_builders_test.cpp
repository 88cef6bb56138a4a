#include <gtest/gtest.h>

#include "builder_fixture.hpp"
#include "terminal/telegram/builders.hpp"

namespace velmora::telegram {
namespace {

using testing::countLinesStartingWith;
using testing::testNow;

LowStockItem item(std::string name, double stock, double threshold, std::string category = "",
                  double velocity = 0) {
  return {.productId = "prod-" + name,
          .name = std::move(name),
          .currentStock = stock,
          .threshold = threshold,
          .category = std::move(category),
          .dailyVelocity = velocity};
}

TEST(LowStockDetailed, LevelsAtThresholdFiveSortedByLevelThenStock) {
  const LowStockDetailedAlert alert{.items = {item("E", 5, 5), item("D", 4, 5), item("B", 2, 5),
                                              item("C", 3, 5), item("A", 0, 5)}};
  EXPECT_EQ(buildLowStockDetailedAlert(alert, testNow()),
            "📦 <b>Alerte stock</b>\n"
            "🕐 14:30\n"
            "🚫 RUPTURE DE STOCK A — <b>0</b>/5\n"
            "🔴 CRITIQUE B — <b>2</b>/5\n"
            "🟡 ATTENTION C — <b>3</b>/5\n"
            "🟡 ATTENTION D — <b>4</b>/5\n"
            "🟢 SURVEILLANCE E — <b>5</b>/5\n"
            "<b>🚫 1 produit(s) en rupture</b>\n"
            "🔴 2 produit(s) en niveau critique");
}

TEST(LowStockDetailed, DaysLeftFromTheDailyVelocity) {
  const LowStockDetailedAlert alert{
      .items = {item("Lait", 2, 5, "", 0.3), item("Sucre", 0, 5, "", 4), item("Thé", 3, 5, "", 0)}};
  const std::string text = buildLowStockDetailedAlert(alert, testNow());
  EXPECT_NE(text.find("🔴 CRITIQUE Lait — <b>2</b>/5  (Épuisement dans ~7 j)"), std::string::npos);
  EXPECT_NE(text.find("🚫 RUPTURE DE STOCK Sucre — <b>0</b>/5\n"), std::string::npos);
  EXPECT_NE(text.find("🟡 ATTENTION Thé — <b>3</b>/5\n"), std::string::npos);
}

TEST(LowStockDetailed, GroupsByCategoryInOrderOfFirstAppearance) {
  std::vector<LowStockItem> items{item("Croissant", 4, 10, "Viennoiserie"),
                                  item("Cola", 1, 10, "Boissons"), item("Paille", 9, 10),
                                  item("Jus", 6, 10, "Boissons")};
  const std::string text = buildLowStockDetailedAlert({.items = items}, testNow());
  EXPECT_EQ(text,
            "📦 <b>Alerte stock</b>\n"
            "🕐 14:30\n"
            "<b>— Boissons —</b>\n"
            "🔴 CRITIQUE Cola — <b>1</b>/10\n"
            "🟡 ATTENTION Jus — <b>6</b>/10\n"
            "<b>— Viennoiserie —</b>\n"
            "🔴 CRITIQUE Croissant — <b>4</b>/10\n"
            "🟢 SURVEILLANCE Paille — <b>9</b>/10\n"
            "🔴 2 produit(s) en niveau critique");
}

TEST(LowStockDetailed, FifteenLinesPerCategory) {
  std::vector<LowStockItem> items;
  for (int i = 0; i < 18; ++i) items.push_back(item("P" + std::to_string(i), 1, 10, "Cat"));
  const std::string text = buildLowStockDetailedAlert({.items = items}, testNow());
  EXPECT_EQ(countLinesStartingWith(text, "🔴 CRITIQUE P"), 15);
  EXPECT_NE(text.find("🔴 18 produit(s) en niveau critique"), std::string::npos);
}

TEST(LowStockDetailed, NegativeStockCountsAsOutOfStock) {
  const std::string text =
      buildLowStockDetailedAlert({.items = {item("Eau", -2, 5), item("Soda", 0, 5)}}, testNow());
  EXPECT_NE(text.find("🚫 RUPTURE DE STOCK Eau — <b>-2</b>/5"), std::string::npos);
  EXPECT_NE(text.find("<b>🚫 2 produit(s) en rupture</b>"), std::string::npos);
  EXPECT_EQ(text.find("niveau critique"), std::string::npos);
}

TEST(LowStockDetailed, DarijaAndEmptyList) {
  const std::string text = buildLowStockDetailedAlert(
      {.items = {item("حليب", 0, 5, "مشروبات"), item("سكر", 1, 5)}, .lang = Lang::darija},
      testNow());
  EXPECT_EQ(text,
            "📦 <b>تنبيه المخزون</b>\n"
            "🕐 14:30\n"
            "<b>— مشروبات —</b>\n"
            "🚫 نفد المخزون حليب — <b>0</b>/5\n"
            "🔴 حرج سكر — <b>1</b>/5\n"
            "<b>🚫 1 منتج نفد تماماً</b>\n"
            "🔴 2 منتج في مستوى حرج");
  EXPECT_EQ(buildLowStockDetailedAlert({}, testNow()),
            "📦 <b>Alerte stock</b>\n🕐 14:30\n<i><i>Aucune donnée disponible.</i></i>");
}

TEST(LowStockShort, BothLanguages) {
  EXPECT_EQ(buildLowStockAlert("Café <moulu>", 3),
            "📦 <b>Alerte stock</b>\n"
            "Produits: <b>Café &lt;moulu&gt;</b>\n"
            "Stock: <b>3</b>\n"
            "<i>Pensez à réapprovisionner.</i>");
  EXPECT_EQ(buildLowStockAlert("قهوة", 0.5, Lang::darija),
            "📦 <b>تنبيه المخزون</b>\n"
            "المنتجات: <b>قهوة</b>\n"
            "المخزون: <b>0.5</b>\n"
            "<i>يرجى إعادة تزويد المخزون.</i>");
}

}  // namespace
}  // namespace velmora::telegram
