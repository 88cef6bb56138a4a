// Alerts about how the till is running: printers, voids, quiet periods, synchronisation, risk
// signals and recommendations.
#include "terminal/telegram/builder_parts.hpp"
#include "terminal/telegram/builders.hpp"
#include "terminal/telegram/number_text.hpp"
#include "terminal/telegram/text_helpers.hpp"

namespace velmora::telegram {

using namespace parts;

// Builds the full message inside withFallback. If anything in it throws, a one-line French text
// with the escaped error kind is returned instead.
std::string buildPrinterFailureAlert(const PrinterFailureAlert& p, runtime::Millis now) {
  return withFallback(
      [&] {
        const Lang lang = p.lang;
        std::vector<std::string> lines;
        lines.push_back(translate(lang, "alert.printer_failure.title"));
        // The time comes from occurredAt when present, else from `now`.
        lines.push_back(clockLine(p.occurredAt.value_or(now)));
        // An unnamed printer produces no line at all, rather than an empty one.
        if (!p.printerName.empty()) lines.push_back("🖨 " + safeName(p.printerName));
        // Escaped before the lookup: an unknown kind comes back as its key, inside the message.
        lines.push_back(pick(lang, "Type", "النوع") + ": <b>" +
                        translate(lang, "alert.printer_failure." + escapeHtml(p.errorKind)) +
                        "</b>");
        // A single failure stays quiet about repetition. From two failures on, the count and the
        // fixed window go into the translated text.
        if (p.repeatCount > 1) {
          lines.push_back(
              translate(lang, "alert.printer_failure.repeated",
                        {{"count", p.repeatCount}, {"window", pick(lang, "30 min", "30 دقيقة")}}));
        }
        lines.push_back(italic(pick(lang, "Vérifier la connexion et redémarrer si nécessaire.",
                                    "يرجى التحقق من الطابعة وإعادة تشغيلها إذا لزم الأمر.")));
        return joinLines(lines);
      },
      [&] { return "🖨 Panne imprimante — " + escapeHtml(p.errorKind); });
}

std::string buildExcessiveVoidsAlert(const ExcessiveVoidsAlert& v, runtime::Millis now) {
  return withFallback(
      [&] {
        const Lang lang = v.lang;
        // Formatted once, because both language versions of the italic line embed the same figure.
        const std::string threshold = number(v.threshold);
        return joinLines(
            {translate(lang, "alert.excessive_voids.title"), clockLine(now),
             translate(lang, "alert.excessive_voids.body",
                       {{"count", v.count}, {"window", v.windowMinutes}}),
             italic(pick(lang, "Seuil habituel: " + threshold + " annulations. À surveiller.",
                         "الحد المعتاد هو " + threshold + " إلغاء. يرجى المراقبة."))});
      },
      [&] {
        // Uses only number() and literals, so it can still produce text when translation lookups
        // throw.
        return "⚠️ Annulations excessives — " + number(v.count) + " en " +
               number(v.windowMinutes) + " min";
      });
}

std::string buildNoSalesWindowAlert(const NoSalesWindowAlert& w, runtime::Millis now) {
  return withFallback(
      [&] {
        const Lang lang = w.lang;
        std::vector<std::string> lines;
        lines.push_back(translate(lang, "alert.no_sales_window.title"));
        lines.push_back(clockLine(now));
        lines.push_back(
            translate(lang, "alert.no_sales_window.body", {{"minutes", w.minutesSinceLastSale}}));
        // The previous-sale time is shown only when known; the elapsed minutes are always shown.
        if (w.lastSaleTime) {
          lines.push_back(pick(lang, "Dernière vente", "آخر بيع") + ": " +
                          formatTime(*w.lastSaleTime));
        }
        lines.push_back(italic(pick(lang, "Vérifier que le commerce est ouvert et opérationnel.",
                                    "تحقق من أن المحل مفتوح وأن الطلبات تُعالَج.")));
        return joinLines(lines);
      },
      [&] { return "🔇 Aucune vente depuis " + number(w.minutesSinceLastSale) + " min"; });
}

std::string buildSyncFailureAlert(const SyncFailureAlert& s, runtime::Millis now) {
  return withFallback(
      [&] {
        const Lang lang = s.lang;
        std::vector<std::string> lines;
        lines.push_back(translate(lang, "alert.sync_failure.title"));
        lines.push_back(clockLine(now));
        lines.push_back(translate(lang, "alert.sync_failure.body"));
        if (!s.detail.empty()) {
          // Free text from the failure goes through sanitizeFreeText with a limit of 150, not
          // escapeHtml.
          lines.push_back(translate(lang, "lbl.note") + ": " + sanitizeFreeText(s.detail, 150));
        }
        lines.push_back(italic(pick(lang, "Vérifier la connexion réseau et réessayer.",
                                    "يرجى التحقق من الاتصال بالإنترنت وإعادة المحاولة.")));
        return joinLines(lines);
      },
      [] { return std::string("🔄 Échec synchronisation"); });
}

std::string buildRiskFlagAlert(const RiskFlagAlert& r, runtime::Millis now) {
  return withFallback(
      [&] {
        const Lang lang = r.lang;
        std::vector<std::string> lines;
        lines.push_back(translate(lang, "alert.risk_flag.title"));
        // triggeredAt wins over `now`, as with the printer's occurredAt.
        lines.push_back(clockLine(r.triggeredAt.value_or(now)));
        // The summary line is always present, even when the summary is empty.
        lines.push_back(sanitizeFreeText(r.summary, 200));
        if (!r.actorRef.empty()) {
          // The escaped reference is wrapped in <code> so it shows in a monospace font.
          lines.push_back(pick(lang, "Réf. acteur", "المرجع") + ": <code>" +
                          escapeHtml(r.actorRef) + "</code>");
        }
        lines.push_back(italic(pick(lang, "Consulter les journaux d'audit pour plus de détails.",
                                    "يرجى مراجعة سجلات التدقيق للمزيد من التفاصيل.")));
        return joinLines(lines);
      },
      [&] { return "🚩 Signal de risque — " + escapeHtml(r.severity); });
}

std::string buildSmartRecommendationAlert(const SmartRecommendationAlert& r, runtime::Millis now) {
  return withFallback(
      [&] {
        const Lang lang = r.lang;
        // The percentage is computed once and used by both language versions of the closing line.
        const std::string confidence = formatNumber(roundHalfUp(r.confidence * 100));
        return joinLines(
            {translate(lang, "alert.smart_recommendation.title"), clockLine(now),
             translate(lang, "rec." + escapeHtml(r.type)) + ": <b>" + safeName(r.productName) +
                 "</b>",
             pick(lang, "Raison", "السبب") + ": " + sanitizeFreeText(r.reason, 150),
             pick(lang, "Action", "الإجراء") + ": <b>" + sanitizeFreeText(r.action, 100) + "</b>",
             italic(pick(lang, "Niveau de confiance: " + confidence + "%",
                         "مستوى الثقة: " + confidence + "%"))});
      },
      [&] { return "💡 Recommandation — " + safeName(r.productName); });
}

}  // namespace velmora::telegram
