// Alerts about the cash drawer and the service: closing, late closing, counted differences and
// anomalies.
#include <cmath>

#include "terminal/telegram/builder_parts.hpp"
#include "terminal/telegram/builders.hpp"
#include "terminal/telegram/text_helpers.hpp"

namespace velmora::telegram {

using namespace parts;

// Builds the shift-close summary line by line and joins it with joinLines. The second lambda gives
// a one-line text built only from the cashier name, so it never reads the timestamps that the main
// body requires.
std::string buildShiftCloseAlert(const ShiftCloseAlert& s) {
  return withFallback(
      [&] {
        const Lang lang = s.lang;
        // Both timestamps go through require, and only the main body reads them. The duration
        // shown is closed minus opened: an opening at 09:00 and a closing at 18:30 give 9.5 hours
        // in milliseconds for formatDuration.
        const runtime::Millis opened = require(s.openedAt, "openedAt");
        const runtime::Millis closed = require(s.closedAt, "closedAt");
        std::vector<std::string> lines;
        lines.push_back(translate(lang, "alert.shift_close.title"));
        lines.push_back(dateLine(closed));
        lines.push_back(cashierLine(lang, s.cashierName));
        lines.push_back("⏱ " + translate(lang, "alert.shift_close.opened") + " " +
                        formatTime(opened) + " → " + translate(lang, "alert.shift_close.closed") +
                        " " + formatTime(closed) + " (<b>" + formatDuration(closed - opened) +
                        "</b>)");
        lines.push_back("💰 " + pick(lang, "Ventes", "المبيعات") + ": <b>" +
                        money(s.totalSales, s.currency) + "</b>");
        lines.push_back("📋 " + translate(lang, "lbl.orders") + ": <b>" + number(s.totalOrders) +
                        "</b>");
        lines.push_back("💵 " + translate(lang, "lbl.cash") + ": " + money(s.cashSales, s.currency) +
                        "  |  💳 " + translate(lang, "lbl.card") + ": " +
                        money(s.cardSales, s.currency));
        // Discounts and cancelled orders add a line only when their value is positive, so a zero
        // value leaves no empty row in the summary.
        if (s.totalDiscounts > 0) {
          lines.push_back("🏷 " + translate(lang, "lbl.discount") + ": <b>-" +
                          money(s.totalDiscounts, s.currency) + "</b>");
        }
        if (s.cancelledOrders > 0) {
          lines.push_back("❌ " + translate(lang, "lbl.cancelled") + ": <b>" +
                          number(s.cancelledOrders) + "</b>");
        }
        // Opening and closing amounts are printed only as a pair. The balance line also needs
        // cashDifference, so with just one amount set, neither amount nor balance appears.
        if (s.openingAmount && s.closingAmount) {
          lines.push_back(translate(lang, "lbl.opening") + ": " +
                          money(*s.openingAmount, s.currency));
          lines.push_back(translate(lang, "lbl.closing") + ": " +
                          money(*s.closingAmount, s.currency));
          if (s.cashDifference) {
            lines.push_back(cashBalanceLine(lang, *s.cashDifference, s.currency));
          }
        }
        lines.push_back(translate(lang, "alert.shift_close.success"));
        return joinLines(lines);
      },
      [&] { return "🔐 Clôture de caisse — " + safeName(s.cashierName); });
}

// The clock line shows now, not a time from the alert itself. The cashier line is skipped when the
// name is empty.
std::string buildLateShiftCloseAlert(const LateShiftCloseAlert& s, runtime::Millis now) {
  return withFallback(
      [&] {
        const Lang lang = s.lang;
        std::vector<std::string> lines;
        lines.push_back(translate(lang, "alert.late_shift_close.title"));
        lines.push_back(clockLine(now));
        if (!s.cashierName.empty()) lines.push_back(cashierLine(lang, s.cashierName));
        // limitHours and minutesLate fill the {limit} and {minutes} placeholders of their
        // translated templates.
        lines.push_back(translate(lang, "alert.late_shift_close.body", {{"limit", s.limitHours}}));
        lines.push_back(
            translate(lang, "alert.late_shift_close.minutes_late", {{"minutes", s.minutesLate}}));
        lines.push_back(
            italic(pick(lang, "Veuillez fermer la caisse ou vérifier l'état du caissier.",
                        "يرجى إغلاق الصندوق أو التحقق من حالة الكاشير.")));
        return joinLines(lines);
      },
      [&] { return "⏰ Clôture en retard — " + number(s.minutesLate) + " min"; });
}

std::string buildCashMismatchAlert(const CashMismatchAlert& c, runtime::Millis now) {
  // The difference is counted minus expected, computed outside both lambdas so that each can use
  // it. Expected 1000 and counted 950 give -50: cashBalanceLine receives the signed value, and the
  // short text shows the absolute value 50.
  const double difference = c.countedCash - c.expectedCash;
  return withFallback(
      [&] {
        const Lang lang = c.lang;
        std::vector<std::string> lines;
        lines.push_back(translate(lang, "alert.cash_mismatch.title"));
        lines.push_back(clockLine(now));
        if (!c.cashierName.empty()) lines.push_back(cashierLine(lang, c.cashierName));
        lines.push_back(translate(lang, "lbl.expected") + ": <b>" +
                        money(c.expectedCash, c.currency) + "</b>");
        lines.push_back(translate(lang, "lbl.counted") + ": <b>" +
                        money(c.countedCash, c.currency) + "</b>");
        lines.push_back(cashBalanceLine(lang, difference, c.currency));
        lines.push_back(italic(pick(lang, "Vérifier les transactions et les justificatifs.",
                                    "يرجى مراجعة المعاملات والتحقق من السجلات.")));
        return joinLines(lines);
      },
      [&] {
        return "💰 Écart de caisse — différence: " +
               formatAmountPlain(std::fabs(difference), c.currency);
      });
}

// Takes plain arguments instead of an alert struct. kind is passed through safeName; the note is
// cut by sanitizeFreeText with a limit of 200, and an empty note adds no line.
std::string buildShiftAnomalyAlert(std::string_view kind, std::string_view note, Lang lang,
                                   runtime::Millis now) {
  return withFallback(
      [&] {
        std::vector<std::string> lines;
        lines.push_back(translate(lang, "alert.shift_anomaly.title"));
        lines.push_back(clockLine(now));
        lines.push_back(pick(lang, "Type", "النوع") + ": " + safeName(kind));
        if (!note.empty()) {
          lines.push_back(translate(lang, "lbl.note") + ": " + sanitizeFreeText(note, 200));
        }
        return joinLines(lines);
      },
      [&] { return "🔔 Anomalie caisse — " + safeName(kind); });
}

}  // namespace velmora::telegram
