#pragma once

#include <initializer_list>
#include <span>
#include <string>
#include <string_view>
#include <type_traits>
#include <unordered_map>
#include <vector>

#include "terminal/runtime/clock.hpp"
#include "terminal/telegram/number_text.hpp"

namespace velmora::telegram {

// The Telegram texts exist in French and in Moroccan Darija (Arabic script).
enum class Lang { fr, darija };

// The message-language setting: "darija" selects Darija, anything else French.
Lang languageFromSetting(std::string_view setting);
std::string_view languageCode(Lang lang);

struct CatalogueEntry {
  std::string_view key;
  std::string_view text;
};

// The compiled-in tables.
std::span<const CatalogueEntry> frenchTexts();
std::span<const CatalogueEntry> darijaTexts();

// One value for a {name} placeholder. Values go in unchanged: callers escape or format them.
struct Placeholder {
  Placeholder(std::string_view name, std::string value) : name(name), value(std::move(value)) {}
  Placeholder(std::string_view name, std::string_view value) : name(name), value(value) {}
  Placeholder(std::string_view name, const char* value) : name(name), value(value) {}
  template <typename Number, typename = std::enable_if_t<std::is_arithmetic_v<Number>>>
  Placeholder(std::string_view name, Number value)
      : name(name), value(formatNumber(static_cast<double>(value))) {}

  std::string_view name;
  std::string value;
};

using Placeholders = std::initializer_list<Placeholder>;

// Dotted keys to texts, one table per language, French the fallback of Darija.
class MessageCatalogue {
 public:
  MessageCatalogue(std::span<const CatalogueEntry> french, std::span<const CatalogueEntry> darija);

  // The key's text in `lang`, else in French, else the key itself; then every occurrence of each
  // placeholder replaced by its value. Placeholders without a value stay as written.
  std::string translate(Lang lang, std::string_view key, Placeholders values = {}) const;
  std::vector<std::string_view> keys(Lang lang) const;

  static const MessageCatalogue& standard();

 private:
  using Table = std::unordered_map<std::string_view, std::string_view>;
  const Table& table(Lang lang) const { return lang == Lang::darija ? darija_ : french_; }

  Table french_;
  Table darija_;
};

// translate on the standard catalogue.
std::string translate(Lang lang, std::string_view key, Placeholders values = {});

// "Semaine du 12/01/2026" / "أسبوع 12/01/2026": the Monday of the week holding `weekStart`.
std::string formatWeekLabel(Lang lang, runtime::Millis weekStart);
// "Août 2026" / "غشت 2026".
std::string formatMonthLabel(Lang lang, runtime::Millis date);

}  // namespace velmora::telegram
