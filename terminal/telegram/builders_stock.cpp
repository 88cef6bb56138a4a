// Low-stock alerts: the short one raised after a sale and the detailed list with levels.
#include <algorithm>
#include <cmath>

#include "terminal/telegram/builder_parts.hpp"
#include "terminal/telegram/builders.hpp"
#include "terminal/telegram/text_helpers.hpp"

namespace velmora::telegram {

using namespace parts;

namespace {

// Maximum items listed per category in the detailed alert. Extra items are left out with no count
// of what was dropped.
constexpr std::size_t kItemsPerCategory = 15;

// The numeric values set the sort order, so critical items come first.
enum class StockLevel { critical = 0, warning = 1, monitor = 2 };

// Stock at or below zero is out of stock: a till that sold past its count shows negative stock,
// and that product is as gone as one at exactly 0.
bool outOfStock(const LowStockItem& item) {
  return item.currentStock <= 0;
}

// Limits are rounded up. With a threshold of 10, stock up to 4 is critical, up to 7 is warning,
// and above 7 is monitor. A threshold of 6 gives limits of ceil(2.4)=3 and ceil(4.2)=5.
// Out-of-stock items are always critical.
StockLevel levelOf(const LowStockItem& item) {
  if (outOfStock(item) || item.currentStock <= std::ceil(item.threshold * 0.4)) {
    return StockLevel::critical;
  }
  if (item.currentStock <= std::ceil(item.threshold * 0.7)) return StockLevel::warning;
  return StockLevel::monitor;
}

// Maps each level to its catalogue key. The return after the switch covers values outside the
// three enumerators.
std::string_view levelKey(StockLevel level) {
  switch (level) {
    case StockLevel::critical:
      return "alert.low_stock.severity_critical";
    case StockLevel::warning:
      return "alert.low_stock.severity_warning";
    case StockLevel::monitor:
      return "alert.low_stock.severity_monitor";
  }
  return "alert.low_stock.severity_monitor";
}

// The out-of-stock label takes precedence over the level label. The days estimate needs positive
// velocity and positive stock: 9 in stock selling 2 a day gives 4.5 before roundHalfUp.
std::string stockLine(Lang lang, const LowStockItem& item, StockLevel level) {
  std::string line = outOfStock(item) ? translate(lang, "alert.low_stock.out_of_stock")
                                      : translate(lang, levelKey(level));
  line += " " + safeName(item.name) + " — <b>" + number(item.currentStock) + "</b>/" +
          number(item.threshold);
  if (item.dailyVelocity > 0 && item.currentStock > 0) {
    const double days = roundHalfUp(item.currentStock / item.dailyVelocity);
    line += "  (" + translate(lang, "alert.low_stock.eta_days", {{"days", days}}) + ")";
  }
  return line;
}

}  // namespace

std::string buildLowStockAlert(std::string_view productName, double stock, Lang lang) {
  return withFallback(
      [&] {
        return joinLines(
            {translate(lang, "alert.low_stock.title"),
             translate(lang, "lbl.products") + ": <b>" + safeName(productName) + "</b>",
             translate(lang, "lbl.stock") + ": <b>" + number(stock) + "</b>",
             italic(pick(lang, "Pensez à réapprovisionner.", "يرجى إعادة تزويد المخزون."))});
      },
      [&] { return "📦 Alerte stock — " + safeName(productName); });
}

std::string buildLowStockDetailedAlert(const LowStockDetailedAlert& stock, runtime::Millis now) {
  return withFallback(
      [&] {
        const Lang lang = stock.lang;
        // The title and clock lines come first, even when there are no items.
        std::vector<std::string> lines{translate(lang, "alert.low_stock.title"), clockLine(now)};
        if (stock.items.empty()) {
          lines.push_back(italic(translate(lang, "cmd.no_data")));
          return joinLines(lines);
        }
        struct Ranked {
          const LowStockItem* item;
          StockLevel level;
        };
        std::vector<Ranked> ranked;
        for (const LowStockItem& item : stock.items) ranked.push_back({&item, levelOf(item)});
        // Items are ordered by level, then by ascending stock. stable_sort keeps the input order
        // among items that are equal on both.
        std::stable_sort(ranked.begin(), ranked.end(), [](const Ranked& a, const Ranked& b) {
          if (a.level != b.level) return a.level < b.level;
          return a.item->currentStock < b.item->currentStock;
        });
        // Categories in order of first appearance after sorting; no category is a group too.
        std::vector<std::string_view> categories;
        for (const Ranked& r : ranked) {
          if (std::find(categories.begin(), categories.end(), r.item->category) ==
              categories.end()) {
            categories.push_back(r.item->category);
          }
        }
        // Items with an empty category are listed without a heading line.
        for (const std::string_view category : categories) {
          if (!category.empty()) lines.push_back("<b>— " + safeName(category) + " —</b>");
          std::size_t shown = 0;
          for (const Ranked& r : ranked) {
            // continue rather than break, because items of other categories are interleaved in the
            // sorted list.
            if (r.item->category != category || shown == kItemsPerCategory) continue;
            lines.push_back(stockLine(lang, *r.item, r.level));
            ++shown;
          }
        }
        // Both counts cover every item, including those hidden by the per-category cap.
        // Out-of-stock items are also critical, so the critical line appears only when some
        // critical items still have stock. It then shows the full count: 2 empty and 5 critical
        // print 2 and 5.
        const auto critical = std::count_if(ranked.begin(), ranked.end(), [](const Ranked& r) {
          return r.level == StockLevel::critical;
        });
        const auto empty = std::count_if(ranked.begin(), ranked.end(),
                                         [](const Ranked& r) { return outOfStock(*r.item); });
        if (empty > 0) {
          const std::string n = std::to_string(empty);
          lines.push_back(
              "<b>" +
              pick(lang, "🚫 " + n + " produit(s) en rupture", "🚫 " + n + " منتج نفد تماماً") +
              "</b>");
        }
        if (critical > empty) {
          const std::string n = std::to_string(critical);
          lines.push_back(pick(lang, "🔴 " + n + " produit(s) en niveau critique",
                               "🔴 " + n + " منتج في مستوى حرج"));
        }
        return joinLines(lines);
      },
      [&] { return "📦 Alerte stock — " + std::to_string(stock.items.size()) + " produit(s)"; });
}

}  // namespace velmora::telegram
