#include "terminal/data/record_text.hpp"

#include <gtest/gtest.h>

#include <string>

#include "terminal/data/record_from_text.hpp"
#include "terminal/data/records.hpp"
#include "tests/support/json_read_outcome.hpp"

namespace velmora::data {
namespace {

void expectSameAsJsonParse(const std::string& text) {
  const auto expected = testing::jsonReadOutcome([&] { return Json::parse(text); });
  const auto actual = testing::jsonReadOutcome([&] { return parseRecordText(text); });
  EXPECT_EQ(actual.ok, expected.ok) << text;
  EXPECT_EQ(actual.text, expected.text) << text;
  if (expected.ok && actual.ok) {
    EXPECT_EQ(actual.value, expected.value) << text;
  }
}

TEST(RecordText, ReadsAsJsonParseDoes) {
  const std::string cases[] = {
      R"({"amountPaid":176.0,"id":"order-1","items":[{"id":"l1","quantity":1,"unitPrice":32.5}],)"
      R"("paidAt":"2020-01-18T12:59:00.000Z","status":"paid","tableNumber":4})",
      R"({})",
      R"([])",
      R"(  {"a" : [ 1 , [ ] , { } , null , true , false ] }  )",
      // Escapes, accents written raw, a character outside the basic plane.
      R"({"t":"a\"b\\c\/d\b\f\n\r\t\u00e9\u0000z","u":"Café noir","v":"\ud83d\ude00"})",
      // Numbers: unsigned, negative, the 64-bit limits, beyond them, exponents.
      R"([0,-0,7,-5,9223372036854775807,9223372036854775808,18446744073709551615,)"
      R"(-9223372036854775808,-9223372036854775809,18446744073709551616,)"
      R"(123456789012345678901234567890,0.1,-0.0,1.5e300,1e-400,2E+3,4.9406564584124654e-324])",
      // A repeated member keeps its last value.
      R"({"a":1,"b":2,"a":3})",
      // Members out of key order.
      R"({"zeta":1,"alpha":{"y":2,"x":1},"mid":"m"})",
      "\xEF\xBB\xBF{\"bom\":true}",
      std::string(3000, '[') + std::string(3000, ']'),
  };
  for (const auto& text : cases) expectSameAsJsonParse(text);
}

TEST(RecordText, RefusesWhatJsonParseRefusesWithTheSameError) {
  const std::string cases[] = {
      "",        "{",        R"({"a":})", "[1,]",        "{\"a\":1}x",
      "01",      "1e400",    "-1e400",    R"("\ud800")", R"("\udc00")",
      R"("\x")", "\"\xFF\"", "\"a\nb\"",  "{'a':1}",     "NaN",
  };
  for (const auto& text : cases) expectSameAsJsonParse(text);
}

TEST(RecordText, AStoredOrderReadsBackToTheSameRecord) {
  Order order;
  order.id = "order-1736900000000-12";
  order.status = "paid";
  order.total = 41.5;
  order.paidAt = Moment{1'736'900'000'123};
  order.items.push_back(OrderItem{"l1", "prod-2", "Café noir", 2, 11.5, 23, std::nullopt,
                                  std::nullopt, std::nullopt, Json{{"note", "sans sucre"}}});
  order.extra = Json{{"loyaltyCard", {{"points", 3}}}};
  const Json stored = order;
  EXPECT_EQ(parseRecordText(stored.dump()).get<Order>(), order);
}

// Orders read straight from their text must be the orders read through the JSON tree, whatever
// odd shapes older versions or hand edits left in the store.
TEST(RecordText, TypedRecordsReadFromTextAsFromTheTree) {
  const std::string cases[] = {
      R"({"id":"order-1","status":"paid","total":41.5,"paidAt":"2025-01-15T12:00:00.000Z",)"
      R"("items":[{"id":"l1","productName":"Atay","quantity":2,"unitPrice":8,"lineTotal":16,)"
      R"("options":{"sugar":"peu"},"mystery":[1,{"a":null}]}],"loyalty":{"points":3}})",
      // Wrong types: each member keeps its default, the rest is still read.
      R"({"id":12,"status":["paid"],"total":"41.5","items":{"id":"l1"},"paidAt":true,)"
      R"("tip":null,"tableNumber":7.0,"cashierName":{"n":"x"}})",
      // Items that are not all records, numbers where texts are expected, epoch moments.
      R"({"id":"o","items":[null,3,"x",{"id":7,"quantity":"2","unitPrice":1e2},[]],)"
      R"("createdAt":1736942400000,"paidAt":1736942400000.9,"orderNumber":20250115001})",
      // Repeated members keep their last value, known and unknown alike.
      R"({"id":"first","id":"second","x":1,"x":{"y":2},"items":[],"items":[{"id":"z"}]})",
      R"([1,2,3])",
      R"("just text")",
      R"({})",
  };
  for (const auto& text : cases) {
    EXPECT_EQ(recordFromText<Order>(text), recordFromJson<Order>(Json::parse(text))) << text;
    EXPECT_EQ(Json(recordFromText<Order>(text)), Json(recordFromJson<Order>(Json::parse(text))))
        << text;
  }
}

TEST(RecordText, TypedReadsRefuseWhatJsonParseRefuses) {
  for (const std::string text : {"", R"({"id":)", R"({"id":"\ud800"})", R"({"a":1}x)"}) {
    const auto expected = testing::jsonReadOutcome([&] { return Json::parse(text); });
    const auto actual = testing::jsonReadOutcome([&] { return Json(recordFromText<Order>(text)); });
    EXPECT_FALSE(actual.ok) << text;
    EXPECT_EQ(actual.text, expected.text) << text;
  }
}

// Members that look like field names but are not must stay in `extra`, and fields must still be
// found around them.
TEST(RecordJson, NearMissNamesStayUnknown) {
  const Json stored = {{"i", 1},      {"id", "order-9"}, {"idx", 2},      {"items", Json::array()},
                       {"itemsX", 3}, {"Total", 4},      {"total", 12.5}, {"total ", 5},
                       {"", 7},       {"tip", 0.5},      {"zz", 8}};
  const auto order = stored.get<Order>();
  EXPECT_EQ(order.id, "order-9");
  EXPECT_DOUBLE_EQ(order.total, 12.5);
  ASSERT_TRUE(order.tip);
  EXPECT_DOUBLE_EQ(*order.tip, 0.5);
  const Json expectedExtra = {{"i", 1},      {"idx", 2}, {"itemsX", 3}, {"Total", 4},
                              {"total ", 5}, {"", 7},    {"zz", 8}};
  EXPECT_EQ(order.extra, expectedExtra);
}

}  // namespace
}  // namespace velmora::data
