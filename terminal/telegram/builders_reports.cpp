// Summaries: the daily summary (short and full), weekly briefing, hourly top sales, end-of-day
// projection and the sales-team report.
#include <cmath>

#include "terminal/telegram/builder_parts.hpp"
#include "terminal/telegram/builders.hpp"
#include "terminal/telegram/number_text.hpp"
#include "terminal/telegram/text_helpers.hpp"

namespace velmora::telegram {

using namespace parts;

namespace {

// Chooses the up or down icon by sign and adds "+" only for non-negative values. So 0 shows as an
// up line with +0.0%, and -4.5 keeps its own minus sign from toFixed.
std::string growthLine(Lang lang, double growthPct) {
  const bool up = growthPct >= 0;
  return std::string(up ? "📈" : "📉") + " " + translate(lang, "lbl.growth") + ": <b>" +
         (up ? "+" : "") + toFixed(growthPct, 1) + "%</b>";
}

}  // namespace

// The text is always in French, whatever language is configured elsewhere. Missing revenue or
// order count show as 0 instead of failing.
std::string buildDailySummaryShort(std::optional<double> revenue, std::optional<double> orderCount,
                                   std::string_view currency, runtime::Millis now) {
  // An empty currency becomes "DH" in both the full text and the short text.
  const std::string_view shown = currency.empty() ? "DH" : currency;
  return withFallback(
      [&] {
        // Revenue here is formatted with toFixed to two decimals plus the escaped currency,
        // instead of going through money like the other summaries.
        return joinLines({translate(Lang::fr, "alert.daily_summary.title"), dateLine(now),
                          ordersLine(Lang::fr, orderCount.value_or(0)),
                          translate(Lang::fr, "lbl.revenue") + ": <b>" +
                              toFixed(revenue.value_or(0), 2) + " " + escapeHtml(shown) + "</b>"});
      },
      [&] { return "📊 Résumé journalier — " + formatAmountPlain(revenue.value_or(0), shown); });
}

// Each optional field adds its line only when set. The date falls back to now when the alert
// carries none.
std::string buildDailySummaryAlert(const DailySummaryAlert& d, runtime::Millis now) {
  return withFallback(
      [&] {
        const Lang lang = d.lang;
        std::vector<std::string> lines;
        lines.push_back(translate(lang, "alert.daily_summary.title"));
        lines.push_back(dateLine(d.date.value_or(now)));
        lines.push_back(ordersLine(lang, d.ordersCount));
        lines.push_back(revenueLine(lang, d.totalRevenue, d.currency));
        if (d.avgOrderValue) {
          lines.push_back(translate(lang, "lbl.average") + ": <b>" +
                          money(*d.avgOrderValue, d.currency) + "</b>");
        }
        // The cash/card line appears if either count is set, and the missing one shows as 0.
        if (d.cashOrders || d.cardOrders) {
          lines.push_back("💵 " + translate(lang, "lbl.cash") + ": " +
                          number(d.cashOrders.value_or(0)) + " | 💳 " + translate(lang, "lbl.card") +
                          ": " + number(d.cardOrders.value_or(0)));
        }
        if (d.cancelledOrders > 0) {
          lines.push_back("❌ " + translate(lang, "lbl.cancelled") + ": <b>" +
                          number(d.cancelledOrders) + "</b>");
        }
        // The best-seller line needs both a non-empty name and a count. A name without a count
        // prints nothing.
        if (!d.topSeller.empty() && d.topSellerCount) {
          lines.push_back(afterBlank("🏆 " + translate(lang, "lbl.best_product") + ": <b>" +
                                     safeName(d.topSeller) + "</b> (" + number(*d.topSellerCount) +
                                     "×)"));
        }
        if (d.busiestHour) {
          lines.push_back(
              translate(lang, "alert.daily_summary.busiest_hour", {{"hour", *d.busiestHour}}));
        }
        if (d.totalExpenses > 0) {
          lines.push_back("💸 " + translate(lang, "lbl.expenses") + ": " +
                          money(d.totalExpenses, d.currency));
        }
        if (d.netRevenue) {
          lines.push_back("📈 " + pick(lang, "Net estimé", "الصافي") + ": <b>" +
                          money(*d.netRevenue, d.currency) + "</b>");
        }
        // Progress is revenue divided by target times 100, with no decimals: revenue 4500 against
        // a target of 6000 gives "75". A target of zero or less skips the line, so there is no
        // division by zero.
        if (d.targetRevenue > 0) {
          const std::string pct = toFixed(d.totalRevenue / d.targetRevenue * 100, 0);
          lines.push_back(translate(lang, "alert.daily_summary.vs_target", {{"pct", pct}}));
        }
        return joinLines(lines);
      },
      [&] {
        // The short text applies the same "DH" default as the short daily summary.
        return "📊 Résumé journalier — " +
               formatAmountPlain(d.totalRevenue, d.currency.empty() ? "DH" : d.currency);
      });
}

// Takes no now parameter; the period shown comes only from weekLabel. Growth, best day, worst day
// and top products each add lines only when provided.
std::string buildWeeklyBriefingAlert(const WeeklyBriefingAlert& w) {
  return withFallback(
      [&] {
        const Lang lang = w.lang;
        std::vector<std::string> lines;
        lines.push_back(translate(lang, "alert.weekly_briefing.title"));
        lines.push_back("📅 " + escapeHtml(w.weekLabel));
        lines.push_back(ordersLine(lang, w.ordersCount));
        lines.push_back(revenueLine(lang, w.totalRevenue, w.currency));
        if (w.avgDailyRevenue) {
          lines.push_back(pick(lang, "Moy. journalière", "متوسط يومي") + ": <b>" +
                          money(*w.avgDailyRevenue, w.currency) + "</b>");
        }
        // growthPct is optional, so a missing value prints nothing, while an explicit 0 prints an
        // up line.
        if (w.growthPct) lines.push_back(growthLine(lang, *w.growthPct));
        if (w.bestDay) {
          lines.push_back(afterBlank("🥇 " + pick(lang, "Meilleur jour", "أفضل يوم") + ": <b>" +
                                     escapeHtml(w.bestDay->label) + "</b> — " +
                                     money(w.bestDay->revenue, w.currency)));
        }
        if (w.worstDay) {
          lines.push_back("⬇️ " + pick(lang, "Jour le plus faible", "أضعف يوم") + ": <b>" +
                          escapeHtml(w.worstDay->label) + "</b> — " +
                          money(w.worstDay->revenue, w.currency));
        }
        if (!w.topProducts.empty()) {
          lines.push_back(afterBlank("<b>🏆 " + translate(lang, "lbl.products") + ":</b>"));
          appendMedalLines(lines, w.topProducts, w.currency);
        }
        return joinLines(lines);
      },
      [&] { return "📈 Bilan hebdomadaire — " + escapeHtml(w.weekLabel); });
}

// The hour fills {hour} padded by twoDigits in the title, while the short text uses the unpadded
// number followed by "h".
std::string buildHourlySummaryAlert(const HourlySummaryAlert& h, runtime::Millis now) {
  return withFallback(
      [&] {
        const Lang lang = h.lang;
        std::vector<std::string> lines;
        lines.push_back(
            translate(lang, "alert.hourly_summary.title", {{"hour", twoDigits(h.hour)}}));
        lines.push_back(dateLine(now));
        lines.push_back(ordersLine(lang, h.totalOrders));
        lines.push_back(revenueLine(lang, h.totalRevenue, h.currency));
        // An empty top list gives a no-data line instead of a heading with nothing under it.
        if (h.topItems.empty()) {
          lines.push_back(italic(translate(lang, "cmd.no_data")));
        } else {
          lines.push_back("<b>" + pick(lang, "Meilleures ventes", "أحسن المبيعات") + ":</b>");
          appendMedalLines(lines, h.topItems, h.currency);
        }
        return joinLines(lines);
      },
      [&] { return "📊 Top ventes — " + std::to_string(h.hour) + "h"; });
}

std::string buildPredictiveAlert(const PredictiveAlert& p, runtime::Millis now) {
  return withFallback(
      [&] {
        const Lang lang = p.lang;
        std::vector<std::string> lines;
        lines.push_back(translate(lang, "alert.predictive_alert.title"));
        lines.push_back(dateLine(now));
        lines.push_back(translate(lang, "lbl.revenue") + " (" + pick(lang, "actuel", "الآن") +
                        "): <b>" + money(p.currentRevenue, p.currency) + "</b>");
        lines.push_back(translate(lang, "lbl.projection") + ": <b>" +
                        money(p.projectedRevenue, p.currency) + "</b>");
        lines.push_back(translate(lang, "lbl.target") + ": <b>" + money(p.dailyTarget, p.currency) +
                        "</b>");
        // A variance whose absolute value is under 0.01 counts as on track. Otherwise the sign
        // picks the ahead or behind template, and only the absolute value fills {amount}: a
        // variance of -250 selects behind with 250.
        if (std::fabs(p.variance) < 0.01) {
          lines.push_back(translate(lang, "alert.predictive_alert.on_track"));
        } else {
          const std::string key =
              p.variance > 0 ? "alert.predictive_alert.ahead" : "alert.predictive_alert.behind";
          lines.push_back(
              translate(lang, key, {{"amount", money(std::fabs(p.variance), p.currency)}}));
        }
        std::string confidence;
        // Any confidence level other than exactly "high" or "medium", including an empty one, is
        // shown as low confidence.
        if (p.confidenceLevel == "high") {
          confidence = pick(lang, "Confiance élevée", "ثقة عالية");
        } else if (p.confidenceLevel == "medium") {
          confidence = pick(lang, "Confiance moyenne", "ثقة متوسطة");
        } else {
          confidence = pick(lang, "Confiance faible", "ثقة منخفضة");
        }
        lines.push_back(italic(confidence));
        return joinLines(lines);
      },
      [&] {
        return "🎯 Projection fin de journée — " + formatAmountPlain(p.projectedRevenue, p.currency);
      });
}

// Cashiers and products are numbered from 1 in the order given, with no sorting here. An empty
// list gets the shared no-data line under its heading.
std::string buildSalesTeamReport(const SalesTeamReport& r) {
  return withFallback(
      [&] {
        const Lang lang = r.lang;
        // Built once and reused for both an empty cashier list and an empty product list.
        const std::string noData = "  " + italic(translate(lang, "cmd.no_data"));
        std::vector<std::string> lines;
        lines.push_back("📈 <b>" + safeName(r.title) + "</b>");
        lines.push_back(translate(lang, "lbl.period") + ": " + escapeHtml(r.periodLabel));
        lines.push_back(revenueLine(lang, r.totalRevenue, r.currency));
        lines.push_back(ordersLine(lang, r.ordersCount));
        lines.push_back("<b>" + translate(lang, "lbl.team") + "</b>");
        for (std::size_t i = 0; i < r.topCashiers.size(); ++i) {
          const CashierFigure& c = r.topCashiers[i];
          lines.push_back("  " + std::to_string(i + 1) + ". " + safeName(c.name) + " — " +
                          number(c.orders) + " cmd / " + money(c.total, r.currency));
        }
        if (r.topCashiers.empty()) lines.push_back(noData);
        lines.push_back("<b>" + translate(lang, "lbl.products") + "</b>");
        for (std::size_t i = 0; i < r.topItems.size(); ++i) {
          const RankedSale& item = r.topItems[i];
          lines.push_back("  " + std::to_string(i + 1) + ". " + safeName(item.name) + " — " +
                          number(item.quantity) + "× / " + money(item.revenue, r.currency));
        }
        if (r.topItems.empty()) lines.push_back(noData);
        return joinLines(lines);
      },
      [&] {
        return "📈 " + safeName(r.title) + " — " + formatAmountPlain(r.totalRevenue, r.currency);
      });
}

}  // namespace velmora::telegram
