#pragma once

#include <cstddef>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "terminal/runtime/clock.hpp"
#include "terminal/telegram/builders.hpp"
#include "terminal/telegram/catalogue.hpp"

// Pieces shared by the alert builders; not for other callers.
namespace velmora::telegram::parts {

// Runs body(); on any exception returns fallback() instead, and an empty text (which the alert
// pipeline refuses to send) if even the fallback throws.
template <typename Body, typename Fallback>
std::string withFallback(Body&& body, Fallback&& fallback) noexcept {
  try {
    return body();
  } catch (...) {
  }
  try {
    return fallback();
  } catch (...) {
    return {};
  }
}

template <typename T>
const T& require(const std::optional<T>& value, const char* field) {
  if (!value) throw std::invalid_argument(std::string("missing ") + field);
  return *value;
}

// A phrase the builder holds itself in both languages.
std::string pick(Lang lang, std::string_view french, std::string_view darija);

// formatMoney with the currency escaped.
std::string money(double amount, std::string_view currency);
std::string number(double value);
std::string twoDigits(int value);
std::string italic(std::string_view text);
// A line shown after a blank line.
std::string afterBlank(std::string line);

std::string clockLine(runtime::Millis moment);  // "🕐 HH:MM"
std::string dateLine(runtime::Millis moment);   // "📅 dd/mm/yyyy"
std::string cashierLine(Lang lang, std::string_view name);
std::string itemLine(const AlertItem& item, std::string_view currency);
std::string orderRefLine(Lang lang, std::string_view orderNumber);
// "Articles:" and the first `limit` item lines, without notes; nothing without items.
void appendItems(std::vector<std::string>& lines, Lang lang, const std::vector<AlertItem>& items,
                 std::size_t limit, std::string_view currency);

// Exact below 0.01 in absolute value, else the surplus or the shortfall.
std::string cashBalanceLine(Lang lang, double difference, std::string_view currency);

std::string medal(std::size_t index);  // 🥇 🥈 🥉, then "4.", "5." …
// Up to five lines "  medal name — <b>N×</b> / money".
void appendMedalLines(std::vector<std::string>& lines, const std::vector<RankedSale>& sales,
                      std::string_view currency);
std::string ordersLine(Lang lang, double count);
std::string revenueLine(Lang lang, double revenue, std::string_view currency);

// Upper case for Latin letters, accented ones included.
std::string upperLatin(std::string_view text);

}  // namespace velmora::telegram::parts
