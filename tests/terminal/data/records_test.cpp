/*
 * Tests the JSON conversion of the record types Order, User and Product. Moments are written as
 * ISO text and read from either ISO text or epoch milliseconds. Absent optional fields are left
 * out on write, and members a type does not know are kept and written back. Members of the wrong
 * type fall back to defaults instead of throwing.
 */
#include "terminal/data/records.hpp"

#include <gtest/gtest.h>

namespace velmora::data {
namespace {

TEST(RecordJson, AbsentOptionalsAreNotWrittenAndMomentsAreIsoText) {
  Order order;
  order.id = "order-1";
  order.status = "pending";
  order.sessionId = "session-a";
  order.createdAt = Moment{1'736'900'000'123};
  const Json j = order;
  // The 123 milliseconds of the moment appear as .123 in the text.
  EXPECT_EQ(j.at("createdAt"), "2025-01-15T00:13:20.123Z");
  EXPECT_EQ(j.at("sessionId"), "session-a");
  for (const char* absent : {"shiftId", "paidAt", "paymentMethod", "tableNumber", "tip"}) {
    EXPECT_FALSE(j.contains(absent)) << absent;
  }
}

TEST(RecordJson, ReadsEpochNumbersAndKeepsUnknownMembers) {
  const Json stored = {{"id", "order-7"},
                       {"status", "paid"},
                       {"paidAt", 1'736'900'000'000},
                       {"total", 42.5},
                       {"loyaltyCard", {{"points", 3}}},
                       {"items",
                        {{{"id", "l1"},
                          {"productId", "p"},
                          {"quantity", 2},
                          {"unitPrice", 1.25},
                          {"totalPrice", 2.5},
                          {"glutenFree", true}}}}};
  const auto order = stored.get<Order>();
  ASSERT_TRUE(order.paidAt);
  // A numeric paidAt is read as epoch milliseconds.
  EXPECT_EQ(order.paidAt->ms, 1'736'900'000'000);
  EXPECT_DOUBLE_EQ(order.total, 42.5);
  ASSERT_EQ(order.items.size(), 1u);
  EXPECT_EQ(order.items[0].quantity, 2);

  const Json back = order;
  EXPECT_EQ(back.at("loyaltyCard"), stored.at("loyaltyCard"));
  // An unknown member inside an item survives the round trip, just as unknown members at the top
  // level do.
  EXPECT_EQ(back.at("items")[0].at("glutenFree"), true);
  EXPECT_EQ(back.at("paidAt"), "2025-01-15T00:13:20.000Z");
}

TEST(RecordJson, UserWithoutActiveReadsActiveAndNumericPinReadsAsText) {
  // The number 1234 is read as the text "1234".
  const auto user = Json{{"id", "u"}, {"pin", 1234}}.get<User>();
  EXPECT_TRUE(user.active);
  EXPECT_EQ(user.pin, "1234");
  const Json inactive = {{"id", "u"}, {"active", false}};
  EXPECT_FALSE(inactive.get<User>().active);
}

TEST(RecordJson, WrongTypesFallBackToDefaultsInsteadOfThrowing) {
  const auto product = Json{
      {"id", "p"},
      {"price", "cher"},
      {"stockQuantity", nullptr},
      {"available", "yes"}}.get<Product>();
  EXPECT_EQ(product.price, 0);
  EXPECT_FALSE(product.stockQuantity);
  // "yes" is not a bool, so available falls back to false rather than true.
  EXPECT_FALSE(product.available);
}

TEST(RecordJson, NestedProductOptionsRoundTrip) {
  Product p;
  p.id = "prod-1";
  p.modifierGroups =
      std::vector<ModifierGroup>{{"g",
                                  "Sucre",
                                  true,
                                  false,
                                  {{"o1", "Sans", 0, std::nullopt, std::nullopt, Json::object()}},
                                  Json::object()}};
  // A stockQuantity of -1 marks the stock as not tracked.
  p.stockQuantity = -1;
  const Json j = p;
  EXPECT_EQ(j.get<Product>(), p);
  EXPECT_FALSE(p.stockTracked());
}

}  // namespace
}  // namespace velmora::data
