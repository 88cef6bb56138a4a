/*
 * Holds the French and Darija message tables and fills named placeholders into translated
 * templates. One shared catalogue, built on first use, backs the free translate function that the
 * alert builders call. A lookup falls back from the chosen language to French, then to the key
 * itself. It also builds week and month labels from local calendar fields.
 */
#include "terminal/telegram/catalogue.hpp"

#include <array>
#include <stdexcept>

#include "terminal/runtime/moments.hpp"
#include "terminal/telegram/text_helpers.hpp"

namespace velmora::telegram {
namespace {

// Resumes after the inserted text, so a replacement that contains the pattern is not scanned
// again.
void replaceAll(std::string& text, std::string_view from, std::string_view to) {
  std::size_t pos = 0;
  while ((pos = text.find(from, pos)) != std::string::npos) {
    text.replace(pos, from.size(), to);
    pos += to.size();
  }
}

}  // namespace

// Any setting other than exactly "darija", including an empty one, selects French.
Lang languageFromSetting(std::string_view setting) {
  return setting == "darija" ? Lang::darija : Lang::fr;
}

std::string_view languageCode(Lang lang) {
  return lang == Lang::darija ? "darija" : "fr";
}

MessageCatalogue::MessageCatalogue(std::span<const CatalogueEntry> french,
                                   std::span<const CatalogueEntry> darija) {
  // emplace keeps the first text when a key appears twice in the same span.
  for (const CatalogueEntry& entry : french) french_.emplace(entry.key, entry.text);
  for (const CatalogueEntry& entry : darija) darija_.emplace(entry.key, entry.text);
}

std::string MessageCatalogue::translate(Lang lang, std::string_view key,
                                        Placeholders values) const {
  // A key missing from both tables is returned as its own text, with placeholders still applied.
  std::string_view text = key;
  if (auto found = table(lang).find(key); found != table(lang).end()) {
    text = found->second;
  } else if (auto french = french_.find(key); french != french_.end()) {
    text = french->second;
  }
  std::string out(text);
  // Each value replaces every "{name}" occurrence in turn. A value that itself contains a later
  // placeholder name gets replaced too.
  for (const Placeholder& value : values) {
    std::string placeholder = "{";
    placeholder += value.name;
    placeholder += '}';
    replaceAll(out, placeholder, value.value);
  }
  return out;
}

std::vector<std::string_view> MessageCatalogue::keys(Lang lang) const {
  std::vector<std::string_view> out;
  for (const auto& [key, text] : table(lang)) out.push_back(key);
  return out;
}

const MessageCatalogue& MessageCatalogue::standard() {
  // A function-local static, built once on the first call and shared afterwards; since C++11 its
  // initialisation is thread-safe.
  static const MessageCatalogue catalogue(frenchTexts(), darijaTexts());
  return catalogue;
}

std::string translate(Lang lang, std::string_view key, Placeholders values) {
  return MessageCatalogue::standard().translate(lang, key, values);
}

std::string formatWeekLabel(Lang lang, runtime::Millis weekStart) {
  const runtime::LocalTime local = runtime::toLocal(weekStart);
  // Counts days back to Monday. If weekday counts Sunday as 0, a Sunday gives 6 and a Monday gives
  // 0.
  const int daysSinceMonday = (local.weekday + 6) % 7;
  // Noon keeps the day right across a daylight-saving change.
  const runtime::Millis monday =
      runtime::fromLocal(local.year, local.month, local.day - daysSinceMonday, 12);
  const std::string_view word = lang == Lang::darija ? "أسبوع" : "Semaine du";
  return std::string(word) + " " + formatDate(monday);
}

std::string formatMonthLabel(Lang lang, runtime::Millis date) {
  static constexpr std::array<std::string_view, 12> kMonthKeys = {
      "month.jan", "month.feb", "month.mar", "month.apr", "month.may", "month.jun",
      "month.jul", "month.aug", "month.sep", "month.oct", "month.nov", "month.dec"};
  const runtime::LocalTime local = runtime::toLocal(date);
  // month is taken as 1-based. at throws std::out_of_range for any month outside 1 to 12.
  return translate(lang, kMonthKeys.at(local.month - 1)) + " " + std::to_string(local.year);
}

}  // namespace velmora::telegram
