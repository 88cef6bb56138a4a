/*
 * Checks the message catalogue that maps keys to French and Darija texts. Both tables must hold
 * the same 174 keys, each once, and every translation must keep the French placeholders. translate
 * fills those placeholders from named values. Lookup falls back from Darija to French and then to
 * the key itself. Further tests cover the language setting and the month and week labels built
 * from a local moment.
 */
#include <gtest/gtest.h>

#include <set>
#include <string>

#include "terminal/runtime/moments.hpp"
#include "terminal/telegram/catalogue.hpp"

namespace velmora::telegram {
namespace {

// Collects keys into a set so duplicates collapse; comparing its size with the table size then
// finds a key listed twice.
std::set<std::string> keySet(std::span<const CatalogueEntry> table) {
  std::set<std::string> keys;
  for (const CatalogueEntry& entry : table) keys.emplace(entry.key);
  return keys;
}

// Returns each name found between a { and the next }. Scanning resumes at the closing brace, and
// an unclosed { ends the scan, so "{a} {b" yields only a.
std::set<std::string> placeholdersOf(std::string_view text) {
  std::set<std::string> names;
  std::size_t open = 0;
  while ((open = text.find('{', open)) != std::string_view::npos) {
    const std::size_t close = text.find('}', open);
    if (close == std::string_view::npos) break;
    names.emplace(text.substr(open + 1, close - open - 1));
    open = close;
  }
  return names;
}

TEST(Catalogue, BothTablesHoldTheSame174KeysOnce) {
  EXPECT_EQ(frenchTexts().size(), 174u);
  EXPECT_EQ(darijaTexts().size(), 174u);
  // The set size equals the table size only if no French key repeats.
  EXPECT_EQ(keySet(frenchTexts()).size(), 174u);
  EXPECT_EQ(keySet(frenchTexts()), keySet(darijaTexts()));
}

TEST(Catalogue, TranslationsCarryTheSamePlaceholders) {
  const MessageCatalogue& catalogue = MessageCatalogue::standard();
  for (const CatalogueEntry& entry : frenchTexts()) {
    // The Darija side goes through translate, so a key missing from the Darija table would be
    // compared against its French fallback.
    EXPECT_EQ(placeholdersOf(entry.text),
              placeholdersOf(catalogue.translate(Lang::darija, entry.key)))
        << entry.key;
    EXPECT_FALSE(entry.text.empty()) << entry.key;
  }
}

TEST(Translate, FillsPlaceholdersAndLeavesUnknownOnes) {
  EXPECT_EQ(translate(Lang::fr, "alert.new_order.title", {{"num", 12}}),
            "🧾 <b>Nouvelle commande #12</b>");
  EXPECT_EQ(translate(Lang::darija, "alert.new_order.title", {{"num", "A-7"}}),
            "🧾 <b>طلب جديد #A-7</b>");
  // A placeholder with no value stays as written. The next cases show that extra values are
  // ignored and that 2.5 is written as 2.5.
  EXPECT_EQ(translate(Lang::fr, "alert.new_order.title"), "🧾 <b>Nouvelle commande #{num}</b>");
  EXPECT_EQ(translate(Lang::fr, "alert.printer_failure.repeated",
                      {{"count", 3}, {"window", "30 min"}, {"unused", "x"}}),
            "⚠️ 3e panne en 30 min");
  EXPECT_EQ(translate(Lang::fr, "alert.large_discount.of_order", {{"pct", 2.5}}),
            "soit <b>2.5%</b> de la commande");
  // Values go in as they are: a value holding a placeholder is not expanded again.
  EXPECT_EQ(translate(Lang::fr, "alert.new_order.title", {{"num", "{num}"}}),
            "🧾 <b>Nouvelle commande #{num}</b>");
}

TEST(Translate, FallsBackToFrenchThenToTheKey) {
  const CatalogueEntry french[] = {{"greet", "Bonjour {name}, {name} !"}, {"only.fr", "Seul"}};
  const CatalogueEntry darija[] = {{"greet", "سلام {name}"}};
  // A small catalogue built from local tables isolates the fallback rules from the standard texts.
  const MessageCatalogue catalogue(french, darija);
  EXPECT_EQ(catalogue.translate(Lang::darija, "only.fr"), "Seul");
  EXPECT_EQ(catalogue.translate(Lang::darija, "missing.key"), "missing.key");
  // A key found in neither table comes back unchanged, whether or not values are passed.
  EXPECT_EQ(catalogue.translate(Lang::fr, "missing.key", {{"name", "x"}}), "missing.key");
  // Every occurrence of a placeholder is filled, not just the first.
  EXPECT_EQ(catalogue.translate(Lang::fr, "greet", {{"name", "Sara"}}), "Bonjour Sara, Sara !");
  EXPECT_EQ(catalogue.translate(Lang::darija, "greet", {{"name", "سارة"}}), "سلام سارة");
}

TEST(Language, OnlyDarijaSelectsDarija) {
  EXPECT_EQ(languageFromSetting("darija"), Lang::darija);
  EXPECT_EQ(languageFromSetting("fr"), Lang::fr);
  // Only the exact setting darija selects Darija; anything else, including an empty string, gives
  // French.
  EXPECT_EQ(languageFromSetting("ar-MA"), Lang::fr);
  EXPECT_EQ(languageFromSetting(""), Lang::fr);
}

TEST(CalendarLabels, MonthAndWeek) {
  const runtime::Millis august = runtime::fromLocal(2026, 8, 12, 15);  // a Wednesday
  EXPECT_EQ(formatMonthLabel(Lang::darija, august), "غشت 2026");
  EXPECT_EQ(formatMonthLabel(Lang::fr, august), "Août 2026");
  // January uses an abbreviated month name ending in a dot.
  EXPECT_EQ(formatMonthLabel(Lang::fr, runtime::fromLocal(2026, 1, 1)), "Janv. 2026");
  // Weeks begin on Monday, so the Wednesday maps to the Monday two days before.
  EXPECT_EQ(formatWeekLabel(Lang::fr, august), "Semaine du 10/08/2026");
  EXPECT_EQ(formatWeekLabel(Lang::darija, runtime::fromLocal(2026, 8, 10)), "أسبوع 10/08/2026");
  // A Sunday belongs to the week that began six days earlier, across a month end.
  EXPECT_EQ(formatWeekLabel(Lang::fr, runtime::fromLocal(2026, 3, 1, 23, 59)),
            "Semaine du 23/02/2026");
}

}  // namespace
}  // namespace velmora::telegram
