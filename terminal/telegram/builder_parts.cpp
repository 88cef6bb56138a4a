/*
 * Shared formatting pieces for the alert builders. Each piece produces one line, or one fragment
 * of a line, of Telegram HTML. Free text goes through escapeHtml or safeName before it is placed
 * between tags. Language choice is binary: darija, or French for every other value. The list
 * helpers append to a caller's vector, and the builder joins that vector afterwards.
 */
#include "terminal/telegram/builder_parts.hpp"

#include <cmath>
#include <cstdio>

#include "terminal/telegram/number_text.hpp"
#include "terminal/telegram/text_helpers.hpp"
#include "terminal/telegram/utf8_text.hpp"

namespace velmora::telegram::parts {

std::string pick(Lang lang, std::string_view french, std::string_view darija) {
  // Any value other than Lang::darija selects the French text.
  return std::string(lang == Lang::darija ? darija : french);
}

std::string money(double amount, std::string_view currency) {
  return formatMoney(amount, escapeHtml(currency));
}

std::string number(double value) {
  return formatNumber(value);
}

std::string twoDigits(int value) {
  char buf[16];
  // Pads to at least two digits: 7 gives "07", 12 stays "12", and 123 stays "123". The 16-byte
  // buffer holds any int.
  std::snprintf(buf, sizeof buf, "%02d", value);
  return buf;
}

std::string italic(std::string_view text) {
  return "<i>" + std::string(text) + "</i>";
}

std::string afterBlank(std::string line) {
  return "\n" + line;
}

std::string clockLine(runtime::Millis moment) {
  return "🕐 " + formatTime(moment);
}

std::string dateLine(runtime::Millis moment) {
  return "📅 " + formatDate(moment);
}

std::string cashierLine(Lang lang, std::string_view name) {
  return "👤 " + translate(lang, "lbl.cashier") + ": <b>" + safeName(name) + "</b>";
}

std::string itemLine(const AlertItem& item, std::string_view currency) {
  // A given totalPrice wins over the product. Without it, 2 × 12.5 gives 25.
  const double lineTotal = item.totalPrice.value_or(item.qty * item.unitPrice);
  return "  " + number(item.qty) + "× " + safeName(item.name) + " — " + money(lineTotal, currency);
}

std::string orderRefLine(Lang lang, std::string_view orderNumber) {
  return translate(lang, "lbl.ref") + ": <b>#" + escapeHtml(orderNumber) + "</b>";
}

void appendItems(std::vector<std::string>& lines, Lang lang, const std::vector<AlertItem>& items,
                 std::size_t limit, std::string_view currency) {
  // An empty list adds not even the header. A non-empty list with limit 0 adds only the header.
  if (items.empty()) return;
  lines.push_back("<b>" + translate(lang, "lbl.items") + ":</b>");
  for (std::size_t i = 0; i < items.size() && i < limit; ++i) {
    lines.push_back(itemLine(items[i], currency));
  }
}

std::string cashBalanceLine(Lang lang, double difference, std::string_view currency) {
  // Differences under one centime count as exact: 0.004 reads as exact, 5 reads as over and -5 as
  // short. The amount shown is always the absolute value.
  if (std::fabs(difference) < 0.01) return translate(lang, "alert.cash_mismatch.exact");
  const std::string key = difference > 0 ? "alert.cash_mismatch.over" : "alert.cash_mismatch.short";
  return translate(lang, key, {{"diff", money(std::fabs(difference), currency)}});
}

std::string medal(std::size_t index) {
  switch (index) {
    case 0:
      return "🥇";
    case 1:
      return "🥈";
    case 2:
      return "🥉";
    default:
      // Ranks past the podium are numbered from 1: index 3 gives "4.".
      return std::to_string(index + 1) + ".";
  }
}

void appendMedalLines(std::vector<std::string>& lines, const std::vector<RankedSale>& sales,
                      std::string_view currency) {
  // Caps the list at five entries, whatever the caller passes.
  for (std::size_t i = 0; i < sales.size() && i < 5; ++i) {
    lines.push_back("  " + medal(i) + " " + safeName(sales[i].name) + " — <b>" +
                    number(sales[i].quantity) + "×</b> / " + money(sales[i].revenue, currency));
  }
}

std::string ordersLine(Lang lang, double count) {
  return translate(lang, "lbl.orders") + ": <b>" + number(count) + "</b>";
}

std::string revenueLine(Lang lang, double revenue, std::string_view currency) {
  return translate(lang, "lbl.revenue") + ": <b>" + money(revenue, currency) + "</b>";
}

std::string upperLatin(std::string_view input) {
  // The input goes through repairUtf8 before being walked one code point at a time with
  // nextCodePoint.
  const std::string text = repairUtf8(input);
  std::string out;
  std::size_t pos = 0;
  while (pos < text.size()) {
    char32_t c = nextCodePoint(text, pos);
    // ASCII lower case sits 0x20 above upper case, so 'a' (0x61) becomes 'A' (0x41).
    if (c >= U'a' && c <= U'z') c -= 0x20;
    // à..þ except the division sign, and ÿ which has its capital elsewhere.
    if (c >= 0xE0 && c <= 0xFE && c != 0xF7) c -= 0x20;
    appendUtf8(out, c);
  }
  return out;
}

}  // namespace velmora::telegram::parts
