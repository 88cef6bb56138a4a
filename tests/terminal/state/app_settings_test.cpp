/*
 * Tests AppSettings JSON handling. It covers a full round trip through toJson and
 * appSettingsFromJson, defaults for missing keys, and a store form without secrets. It also checks
 * layOver, which applies a JSON patch field by field and returns the names it took, and
 * changedSettings. The last test covers the helpers that clamp or map setting values. layOver
 * takes only keys AppSettings knows, and only when the JSON type fits the field, so the patch
 * cases spell out the type rules.
 */
#include "terminal/state/app_settings.hpp"

#include <gtest/gtest.h>

namespace velmora::state {
namespace {

TEST(AppSettingsJson, RoundTripKeepsEveryField) {
  AppSettings s;
  s.shopName = "Cafe du Port";
  s.taxRate = 7.5;
  s.maxPendingOrders = 0;
  s.windowsSelectedPrinter = "EPSON TM";
  s.quickAmounts = {1, 2.5};
  s.telegramBotToken = "123:abc";
  s.defaultPrinter = Json{{"id", "p1"}};
  EXPECT_EQ(appSettingsFromJson(toJson(s)), s);
  // Every field is written even at its default, so the key counts match.
  EXPECT_EQ(toJson(DEFAULT_APP_SETTINGS).size(), toJson(s).size());
}

TEST(AppSettingsJson, MissingFieldsKeepTheirDefaults) {
  // A record written before maxPendingOrders existed.
  Json stored = toJson(DEFAULT_APP_SETTINGS);
  stored.erase("maxPendingOrders");
  stored["shopName"] = "Chez Nous";
  const AppSettings s = appSettingsFromJson(stored);
  // The missing key keeps its default of 10 while the stored key is still read.
  EXPECT_EQ(s.maxPendingOrders, 10);
  EXPECT_EQ(s.shopName, "Chez Nous");
}

TEST(AppSettingsJson, SecretsAreLeftOutOfTheStoreForm) {
  AppSettings s;
  s.telegramBotToken = "123:secret";
  const Json j = toJsonWithoutSecrets(s);
  EXPECT_FALSE(j.contains("telegramBotToken"));
  // Neither the key nor its value text appears anywhere in the dump, while telegramChatId stays.
  EXPECT_EQ(j.dump().find("secret"), std::string::npos);
  EXPECT_TRUE(j.contains("telegramChatId"));
}

struct PatchCase {
  const char* name;
  Json patch;
  std::vector<std::string> taken;
};

class LayOver : public ::testing::TestWithParam<PatchCase> {};

TEST_P(LayOver, TakesOnlyFieldsOfTheRightType) {
  AppSettings s;
  const auto taken = layOver(s, GetParam().patch);
  EXPECT_EQ(taken, GetParam().taken);
  // Whatever was not taken is untouched.
  AppSettings expected;
  // Applies only the taken keys to fresh settings. Any change layOver made beyond those keys would
  // then show up in the comparison.
  layOver(expected, [&] {
    Json only = Json::object();
    for (const auto& k : GetParam().taken) only[k] = GetParam().patch[k];
    return only;
  }());
  EXPECT_EQ(s, expected);
}

// Text is never coerced to a bool or a number. An integral float fits an int field, but a fraction
// or an out-of-range value does not. The optional printer accepts null but not a number. A list
// must hold only numbers. Unknown keys and non-object patches take nothing. In the mixed case the
// numeric shopName is skipped while the other two are taken.
INSTANTIATE_TEST_SUITE_P(
    Cases, LayOver,
    ::testing::Values(
        PatchCase{"bool_as_text", Json{{"soundEnabled", "false"}}, {}},
        PatchCase{"bool", Json{{"soundEnabled", false}}, {"soundEnabled"}},
        PatchCase{"number_as_text", Json{{"taxRate", "20"}}, {}},
        PatchCase{"integral_float_for_int", Json{{"maxPendingOrders", 3.0}}, {"maxPendingOrders"}},
        PatchCase{"fraction_for_int", Json{{"maxPendingOrders", 3.5}}, {}},
        PatchCase{"int_out_of_range", Json{{"lowStockThreshold", 1e12}}, {}},
        PatchCase{
            "null_printer", Json{{"windowsSelectedPrinter", nullptr}}, {"windowsSelectedPrinter"}},
        PatchCase{"number_printer", Json{{"windowsSelectedPrinter", 4}}, {}},
        PatchCase{"list_with_text", Json{{"quickAmounts", Json::array({5, "x"})}}, {}},
        PatchCase{"list", Json{{"quickAmounts", Json::array({5, 7})}}, {"quickAmounts"}},
        PatchCase{"unknown_key", Json{{"isAdmin", true}}, {}},
        PatchCase{"not_an_object", Json::array({1, 2}), {}},
        PatchCase{"mixed",
                  Json{{"taxRate", 10}, {"shopName", 3}, {"currency", "EUR"}},
                  {"currency", "taxRate"}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(AppSettingsJson, ChangedSettingsNamesOnlyRealChanges) {
  AppSettings a, b;
  b.shopName = "Autre";
  b.quickAmounts = {1};
  // Only differing fields are named, shopName before quickAmounts.
  EXPECT_EQ(changedSettings(a, b), (std::vector<std::string>{"shopName", "quickAmounts"}));
  EXPECT_TRUE(changedSettings(a, a).empty());
}

TEST(AppSettingsRules, EffectiveValues) {
  // Grid columns are kept within 3 to 6, and 4.6 rounds to 5. A font scale of 1.3 gives 1 while
  // 1.1 is kept. Highlights are held between 3 and 12. An unknown image size gives factor 1, and
  // any language but Arabic maps to "fr".
  EXPECT_EQ(effectiveGridColumns(9), 6);
  EXPECT_EQ(effectiveGridColumns(2), 3);
  EXPECT_EQ(effectiveGridColumns(4.6), 5);
  EXPECT_EQ(effectiveFontScale(1.3), 1);
  EXPECT_EQ(effectiveFontScale(1.1), 1.1);
  EXPECT_EQ(analyticsHighlightsCount(50), 12);
  EXPECT_EQ(analyticsHighlightsCount(1), 3);
  EXPECT_EQ(productImageFactor("large"), 1.14);
  EXPECT_EQ(productImageFactor("huge"), 1);
  EXPECT_EQ(pageLanguage("ar-MA"), "ar");
  EXPECT_EQ(pageLanguage("en"), "fr");
  EXPECT_TRUE(isSettingName("receiptLogoUrl"));
  EXPECT_FALSE(isSettingName("pin"));
}

}  // namespace
}  // namespace velmora::state
