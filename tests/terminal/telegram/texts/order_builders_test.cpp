#include <gtest/gtest.h>

#include "builder_fixture.hpp"
#include "terminal/telegram/builders.hpp"

namespace velmora::telegram {
namespace {

using testing::countLinesStartingWith;
using testing::numberedItems;
using testing::testNow;

NewOrderAlert cashOrder() {
  return {.orderNumber = "ORD-0042",
          .total = 87.5,
          .paymentMethod = "cash",
          .cashierName = "Salma",
          .tableNumber = "7",
          .items = {{.name = "Café noir", .qty = 2, .unitPrice = 12.5},
                    {.name = "Msemen", .qty = 1, .unitPrice = 62.5, .note = "sans miel"}},
          .amountPaid = 100,
          .change = 12.5};
}

TEST(NewOrderBuilder, CashOrderLineByLine) {
  NewOrderAlert order = cashOrder();
  order.subtotal = 92.5;
  order.discount = 5;
  order.tip = 2;
  EXPECT_EQ(buildNewOrderAlert(order, testNow()),
            "🧾 <b>Nouvelle commande #ORD-0042</b>\n"
            "🕐 14:30\n"
            "👤 Caissier: <b>Salma</b>\n"
            "🪑 Table: <b>7</b>\n"
            "💳 Paiement: <b>CASH</b>\n"
            "<b>Articles:</b>\n"
            "  2× Café noir — 25.00 DH\n"
            "  1× Msemen — 62.50 DH <i>(sans miel)</i>\n"
            "Sous-total: 92.50 DH\n"
            "🏷 Remise: -5.00 DH\n"
            "<b>💰 Total: 87.50 DH</b>\n"
            "Reçu: 100.00 DH\n"
            "Rendu: 12.50 DH\n"
            "☕ Pourboire: 2.00 DH");
}

TEST(NewOrderBuilder, DarijaCardOrderWithTaxAndService) {
  const NewOrderAlert order{.orderNumber = "12",
                            .total = 30,
                            .currency = "MAD",
                            .paymentMethod = "card",
                            .items = {{.name = "أتاي", .qty = 1, .totalPrice = 25}},
                            .subtotal = 30,
                            .tax = 3,
                            .serviceCharge = 2,
                            .amountPaid = 30,
                            .createdAt = runtime::fromLocal(2026, 1, 15, 8, 5),
                            .lang = Lang::darija};
  EXPECT_EQ(buildNewOrderAlert(order, testNow()),
            "🧾 <b>طلب جديد #12</b>\n"
            "🕐 08:05\n"
            "💳 الدفع: <b>CARD</b>\n"
            "<b>المنتجات:</b>\n"
            "  1× أتاي — 25.00 MAD\n"
            "TVA: 3.00 MAD\n"
            "رسوم الخدمة: 2.00 MAD\n"
            "<b>💰 المجموع: 30.00 MAD</b>");
}

TEST(NewOrderBuilder, TwentyItemLinesThenTheRestCounted) {
  NewOrderAlert order = cashOrder();
  order.items = numberedItems(23);
  const std::string text = buildNewOrderAlert(order, testNow());
  EXPECT_EQ(countLinesStartingWith(text, "  1× Article "), 20);
  EXPECT_NE(text.find("  1× Article 20 —"), std::string::npos);
  EXPECT_EQ(text.find("Article 21"), std::string::npos);
  EXPECT_NE(text.find("\n  <i>+3 autres articles</i>\n"), std::string::npos);
  order.lang = Lang::darija;
  EXPECT_NE(buildNewOrderAlert(order, testNow()).find("\n  <i>+3 منتج آخر</i>\n"),
            std::string::npos);
  order.items = numberedItems(20);
  EXPECT_EQ(buildNewOrderAlert(order, testNow()).find("<i>+"), std::string::npos);
}

TEST(NewOrderBuilder, ReceivedAndChangeOnlyForCash) {
  NewOrderAlert order = cashOrder();
  order.paymentMethod = "card";
  const std::string card = buildNewOrderAlert(order, testNow());
  EXPECT_EQ(card.find("Reçu"), std::string::npos);
  EXPECT_EQ(card.find("Rendu"), std::string::npos);
  order.paymentMethod = "cash";
  order.change = 0;
  const std::string exact = buildNewOrderAlert(order, testNow());
  EXPECT_NE(exact.find("Reçu: 100.00 DH"), std::string::npos);
  EXPECT_EQ(exact.find("Rendu"), std::string::npos);
}

TEST(NewOrderBuilder, SwitchesForCashierAndItems) {
  NewOrderAlert order = cashOrder();
  order.includeCashier = false;
  order.includeItems = false;
  const std::string text = buildNewOrderAlert(order, testNow());
  EXPECT_EQ(text.find("Caissier"), std::string::npos);
  EXPECT_EQ(text.find("Articles"), std::string::npos);
  EXPECT_EQ(text.find("Café"), std::string::npos);
}

TEST(NewOrderBuilder, OutsideTextIsEscapedAndNotesRedacted) {
  NewOrderAlert order = cashOrder();
  order.orderNumber = "<b>1</b>";
  order.cashierName = "  O'Brien <i> ";
  order.tableNumber = "T&1";
  order.currency = "<DH>";
  order.items = {{.name = "Thé \"vert\"", .qty = 1, .unitPrice = 5, .note = "appeler 0612345678"}};
  const std::string text = buildNewOrderAlert(order, testNow());
  EXPECT_NE(text.find("#&lt;b&gt;1&lt;/b&gt;</b>"), std::string::npos);
  EXPECT_NE(text.find("<b>O&#39;Brien &lt;i&gt;</b>"), std::string::npos);
  EXPECT_NE(text.find("<b>T&amp;1</b>"), std::string::npos);
  EXPECT_NE(text.find("  1× Thé &quot;vert&quot; — 5.00 &lt;DH&gt; <i>(appeler [REDACTÉ])</i>"),
            std::string::npos);
}

TEST(NewOrderBuilder, MissingOrderNumberGivesTheFallback) {
  NewOrderAlert order = cashOrder();
  order.orderNumber.reset();
  order.currency = "<b>";
  EXPECT_EQ(buildNewOrderAlert(order, testNow()),
            "🧾 Nouvelle commande — total: 87.50 &lt;b&gt;");
}

TEST(VoidCancelBuilder, LineByLineWithTenItemsAtMost) {
  const VoidCancelAlert order{.orderNumber = "ORD-7",
                              .total = 230,
                              .cashierName = "Karim",
                              .reason = "Client <parti>",
                              .items = numberedItems(23)};
  const std::string text = buildVoidCancelAlert(order, testNow());
  std::string expected =
      "❌ <b>Commande annulée</b>\n"
      "🕐 14:30\n"
      "Réf.: <b>#ORD-7</b>\n"
      "👤 Caissier: <b>Karim</b>\n"
      "Total Annulé: <b>230.00 DH</b>\n"
      "Motif: Client &lt;parti&gt;\n"
      "<b>Articles:</b>\n";
  for (int i = 1; i <= 10; ++i) expected += "  1× Article " + std::to_string(i) + " — 10.00 DH\n";
  expected += "<i>⚠️ À surveiller si fréquent.</i>";
  EXPECT_EQ(text, expected);
}

TEST(VoidCancelBuilder, FallbackAndSwitches) {
  VoidCancelAlert order{.total = 5, .cashierName = "Karim", .items = numberedItems(2)};
  EXPECT_EQ(buildVoidCancelAlert(order, testNow()), "❌ Commande annulée — #");
  order.orderNumber = "9";
  order.includeCashier = false;
  order.includeItems = false;
  const std::string text = buildVoidCancelAlert(order, testNow());
  EXPECT_EQ(text.find("Karim"), std::string::npos);
  EXPECT_EQ(text.find("Article"), std::string::npos);
}

TEST(LargeDiscountBuilder, ShareOfTheOrderBeforeDiscount) {
  const LargeDiscountAlert order{.orderNumber = "ORD-9",
                                 .discountAmount = 20,
                                 .total = 80,
                                 .cashierName = "Salma",
                                 .items = numberedItems(1)};
  EXPECT_EQ(buildLargeDiscountAlert(order, testNow()),
            "🏷 <b>Remise importante</b>\n"
            "🕐 14:30\n"
            "Réf.: <b>#ORD-9</b>\n"
            "👤 Caissier: <b>Salma</b>\n"
            "Remise de <b>20.00 DH</b>\n"
            "soit <b>20.0%</b> de la commande\n"
            "Total: <b>80.00 DH</b>\n"
            "<b>Articles:</b>\n"
            "  1× Article 1 — 10.00 DH");
  const LargeDiscountAlert free{.orderNumber = "1", .discountAmount = 0, .total = 0};
  EXPECT_NE(buildLargeDiscountAlert(free, testNow()).find("<b>0.0%</b>"), std::string::npos);
  EXPECT_EQ(buildLargeDiscountAlert({.discountAmount = 3}, testNow()),
            "🏷 Remise importante — commande #");
}

TEST(NoSaleOpenBuilder, CashierLineOnlyWithAName) {
  EXPECT_EQ(buildNoSaleOpenAlert("Salma", Lang::fr, testNow()),
            "🔓 <b>Ouverture caisse sans vente</b>\n"
            "🕐 14:30\n"
            "👤 Caissier: <b>Salma</b>\n"
            "Le tiroir-caisse a été ouvert manuellement.\n"
            "<i>⚠️ Vérifier si non autorisé.</i>");
  EXPECT_EQ(buildNoSaleOpenAlert("", Lang::darija, testNow()),
            "🔓 <b>فتح الصندوق بدون بيع</b>\n"
            "🕐 14:30\n"
            "تم فتح الدرج بدون عملية بيع.\n"
            "<i>⚠️ تحقق إذا لم يكن مصرحاً به.</i>");
}

}  // namespace
}  // namespace velmora::telegram
