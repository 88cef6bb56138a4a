// Alerts about single orders at the till: paid, voided, discounted, and the drawer opened
// without a sale.

#include "terminal/telegram/builder_parts.hpp"
#include "terminal/telegram/builders.hpp"
#include "terminal/telegram/number_text.hpp"
#include "terminal/telegram/text_helpers.hpp"

namespace velmora::telegram {

using namespace parts;

namespace {

// Cap on the item lines listed in the new-order alert. Items beyond it collapse into a single "+N"
// line.
constexpr std::size_t kNewOrderItemLines = 20;
// Cap passed to appendItems by the void/cancel and large-discount alerts.
constexpr std::size_t kShortItemLines = 10;

}  // namespace

// Lists a paid order: a header with the escaped order number, the time, the optional cashier and
// table, and the payment method. These are followed by up to kNewOrderItemLines items, then the
// money breakdown and the total.
std::string buildNewOrderAlert(const NewOrderAlert& o, runtime::Millis now) {
  return withFallback(
      [&] {
        const Lang lang = o.lang;
        std::vector<std::string> lines;
        lines.push_back(translate(lang, "alert.new_order.title",
                                  {{"num", escapeHtml(require(o.orderNumber, "orderNumber"))}}));
        // createdAt is shown when set; otherwise the time passed in as now is used.
        lines.push_back(clockLine(o.createdAt.value_or(now)));
        if (o.includeCashier && !o.cashierName.empty()) {
          lines.push_back(cashierLine(lang, o.cashierName));
        }
        if (!o.tableNumber.empty()) {
          lines.push_back("🪑 " + translate(lang, "lbl.table") + ": <b>" +
                          escapeHtml(o.tableNumber) + "</b>");
        }
        // The payment method is shown upper-cased by upperLatin and then escaped. The cash check
        // further down compares the raw field with "cash", so that check is case-sensitive.
        lines.push_back("💳 " + translate(lang, "lbl.payment") + ": <b>" +
                        escapeHtml(upperLatin(o.paymentMethod)) + "</b>");
        if (o.includeItems && !o.items.empty()) {
          lines.push_back("<b>" + translate(lang, "lbl.items") + ":</b>");
          // The loop stops at whichever comes first, the end of items or the cap. Each item note
          // is cut by sanitizeFreeText to 60 and shown in italics after the item line.
          for (std::size_t i = 0; i < o.items.size() && i < kNewOrderItemLines; ++i) {
            std::string line = itemLine(o.items[i], o.currency);
            if (!o.items[i].note.empty()) {
              line += " <i>(" + sanitizeFreeText(o.items[i].note, 60) + ")</i>";
            }
            lines.push_back(std::move(line));
          }
          // With 23 items and a cap of 20, twenty item lines are printed and left is "3", giving
          // one "+3" line.
          if (o.items.size() > kNewOrderItemLines) {
            const std::string left = std::to_string(o.items.size() - kNewOrderItemLines);
            lines.push_back("  " + italic(pick(lang, "+" + left + " autres articles",
                                               "+" + left + " منتج آخر")));
          }
        }
        // The subtotal appears only when present and different from the total, so an order with no
        // discount, tax or charge doesn't repeat the same figure twice.
        if (o.subtotal && *o.subtotal != o.total) {
          lines.push_back(translate(lang, "lbl.subtotal") + ": " + money(*o.subtotal, o.currency));
        }
        if (o.discount > 0) {
          lines.push_back("🏷 " + translate(lang, "lbl.discount") + ": -" +
                          money(o.discount, o.currency));
        }
        if (o.tax > 0) {
          lines.push_back(translate(lang, "lbl.tax") + ": " + money(o.tax, o.currency));
        }
        if (o.serviceCharge > 0) {
          lines.push_back(translate(lang, "lbl.service_charge") + ": " +
                          money(o.serviceCharge, o.currency));
        }
        lines.push_back("<b>💰 " + translate(lang, "lbl.total") + ": " + money(o.total, o.currency) +
                        "</b>");
        // Received and change lines apply only to cash payments with a positive amountPaid. The
        // change line also needs a positive change.
        if (o.paymentMethod == "cash" && o.amountPaid > 0) {
          lines.push_back(translate(lang, "lbl.received") + ": " + money(o.amountPaid, o.currency));
          if (o.change > 0) {
            lines.push_back(translate(lang, "lbl.change") + ": " + money(o.change, o.currency));
          }
        }
        if (o.tip > 0) {
          lines.push_back("☕ " + translate(lang, "lbl.tip") + ": " + money(o.tip, o.currency));
        }
        return joinLines(lines);
      },
      [&] {
        return "🧾 Nouvelle commande — total: " + formatAmountPlain(o.total, o.currency);
      });
}

// Reports a voided or cancelled order. The main body requires orderNumber, while the short text
// uses value_or("") so it still renders without one.
std::string buildVoidCancelAlert(const VoidCancelAlert& o, runtime::Millis now) {
  return withFallback(
      [&] {
        const Lang lang = o.lang;
        std::vector<std::string> lines;
        lines.push_back(translate(lang, "alert.void_cancel.title"));
        lines.push_back(clockLine(now));
        lines.push_back(orderRefLine(lang, require(o.orderNumber, "orderNumber")));
        if (o.includeCashier && !o.cashierName.empty()) {
          lines.push_back(cashierLine(lang, o.cashierName));
        }
        lines.push_back(translate(lang, "lbl.total") + " " + translate(lang, "lbl.cancelled") +
                        ": <b>" + money(o.total, o.currency) + "</b>");
        if (!o.reason.empty()) {
          lines.push_back(translate(lang, "lbl.reason") + ": " + sanitizeFreeText(o.reason, 120));
        }
        // When items are requested, appendItems lists at most kShortItemLines of them, after the
        // reason and before the closing watch line.
        if (o.includeItems) appendItems(lines, lang, o.items, kShortItemLines, o.currency);
        lines.push_back(translate(lang, "alert.void_cancel.watch"));
        return joinLines(lines);
      },
      [&] { return "❌ Commande annulée — #" + escapeHtml(o.orderNumber.value_or("")); });
}

// Takes the cashier name and language directly. The short text is a fixed string, so its lambda
// captures nothing.
std::string buildNoSaleOpenAlert(std::string_view cashierName, Lang lang, runtime::Millis now) {
  return withFallback(
      [&] {
        std::vector<std::string> lines;
        lines.push_back(translate(lang, "alert.no_sale_open.title"));
        lines.push_back(clockLine(now));
        if (!cashierName.empty()) lines.push_back(cashierLine(lang, cashierName));
        lines.push_back(translate(lang, "alert.no_sale_open.body"));
        lines.push_back(translate(lang, "alert.no_sale_open.warn"));
        return joinLines(lines);
      },
      [] { return std::string("🔓 Ouverture caisse sans vente"); });
}

std::string buildLargeDiscountAlert(const LargeDiscountAlert& o, runtime::Millis now) {
  return withFallback(
      [&] {
        const Lang lang = o.lang;
        // The discount share is measured against the pre-discount amount, total plus discount. A
        // total of 80 and a discount of 20 give a base of 100 and a share of 20, shown with one
        // decimal by toFixed. A base of zero or less yields 0 instead of dividing.
        const double base = o.total + o.discountAmount;
        const double share = base > 0 ? o.discountAmount / base * 100 : 0;
        std::vector<std::string> lines;
        lines.push_back(translate(lang, "alert.large_discount.title"));
        lines.push_back(clockLine(now));
        lines.push_back(orderRefLine(lang, require(o.orderNumber, "orderNumber")));
        if (o.includeCashier && !o.cashierName.empty()) {
          lines.push_back(cashierLine(lang, o.cashierName));
        }
        lines.push_back(translate(lang, "alert.large_discount.body",
                                  {{"amount", money(o.discountAmount, o.currency)}}));
        lines.push_back(
            translate(lang, "alert.large_discount.of_order", {{"pct", toFixed(share, 1)}}));
        lines.push_back(translate(lang, "lbl.total") + ": <b>" + money(o.total, o.currency) +
                        "</b>");
        if (o.includeItems) appendItems(lines, lang, o.items, kShortItemLines, o.currency);
        return joinLines(lines);
      },
      [&] {
        return "🏷 Remise importante — commande #" + escapeHtml(o.orderNumber.value_or(""));
      });
}

}  // namespace velmora::telegram
