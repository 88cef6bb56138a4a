/*
 * Decides, block by block, what one copy of a ticket says for a copy kind and a rendering.
 * describeTicketCopy sets the copy's kind, label and logo position, then runs addHeader, addMeta,
 * addItems, addTotalsAndPayment and addFooter, each appending only to its own fields of the
 * TicketCopy. Two flags shape most choices: "priced" (a kitchen copy with kitchen prices switched
 * on) and compactClient, which trims the client copy to essentials. ticketCopyKinds lists which
 * copies to build, and the ESC/POS and HTML renderers only lay out what the description already
 * holds.
 */
#include "terminal/printing/receipt_copy.hpp"

#include "terminal/printing/text_format.hpp"
#include "terminal/printing/ticket_code.hpp"

namespace velmora::printing {
namespace {

// An absent value and an empty string both count as missing.
bool present(const std::optional<std::string>& text) {
  return text && !text->empty();
}

// Skips empty parts, so {"", "Serveur"} with " - " gives "Serveur" with no dangling separator.
std::string joinNonEmpty(std::initializer_list<std::string> parts, std::string_view glue) {
  std::string out;
  for (const std::string& part : parts) {
    if (part.empty()) continue;
    if (!out.empty()) out += glue;
    out += part;
  }
  return out;
}

void addHeader(TicketCopy& copy, const ReceiptSettings& rs, bool priced, Rendering rendering) {
  const state::AppSettings& s = rs.values;
  const bool client = copy.kind == CopyKind::Client;
  // "full" is a client copy that is not compact. Address, city and phone need it, so kitchen
  // copies never show them.
  const bool full = client && !rs.compactClient;

  if (client && s.receiptShowBusinessName &&
      (rendering == Rendering::Html || !s.shopName.empty())) {
    copy.shopName = s.shopName;
    copy.shopNameBoost = rs.density.headerBoost;
  }
  if (full && s.receiptShowBusinessAddress && !s.shopAddress.empty()) {
    copy.headerLines.push_back(s.shopAddress);
  }
  if (full && s.receiptShowBusinessAddress && !s.receiptCity.empty()) {
    copy.headerLines.push_back(s.receiptCity);
  }
  if (full && s.receiptShowBusinessPhone && !s.shopPhone.empty()) {
    copy.headerLines.push_back("Tel: " + s.shopPhone);
  }
  // The tax id goes on every client copy, but a kitchen copy only gets it in HTML and when priced.
  const bool taxIdCopy = client || (rendering == Rendering::Html && priced);
  if (taxIdCopy && s.receiptShowTaxId && !s.receiptTaxId.empty()) {
    copy.headerLines.push_back("IF: " + s.receiptTaxId);
  }
}

void addMeta(TicketCopy& copy, const data::Order& order, const ReceiptSettings& rs,
             runtime::Millis now) {
  const state::AppSettings& s = rs.values;
  const runtime::Millis moment = ticketMoment(order, now);
  // Table number 0 is treated the same as no table.
  const bool hasTable = order.tableNumber && *order.tableNumber != 0;
  const std::string table = hasTable ? std::to_string(*order.tableNumber) : std::string();

  // Kitchen copies get a fixed short block of table, order number and time, and none of the client
  // toggles except the table flag.
  if (copy.kind == CopyKind::Kitchen) {
    if (s.receiptShowTableNumber && hasTable) copy.metaLines.push_back("Table: " + table);
    copy.metaLines.push_back("Commande: " + order.orderNumber);
    copy.metaLines.push_back("Heure: " + formatLocalTime(moment));
    return;
  }
  const bool full = !rs.compactClient;
  if (s.receiptShowOrderNumber) copy.metaLines.push_back("Ticket: " + order.orderNumber);
  if (full && s.receiptShowOrderId) copy.metaLines.push_back("ID Ticket: " + order.id);
  if (s.receiptShowDateTime) {
    copy.metaLines.push_back("Date: " + formatLocalDate(moment) + " " + formatLocalTime(moment));
  }
  if (full && s.receiptShowTableNumber && hasTable) copy.metaLines.push_back("Table: " + table);
  if (full && present(order.customerName)) {
    copy.metaLines.push_back("Commande: " + *order.customerName);
  }
  // The operator line needs both the cashier and the waiter toggles. The role text goes through
  // roleLabel, so an unknown role adds nothing after the name.
  if (full && s.receiptShowCashierName && s.receiptShowWaiterName &&
      (present(order.createdByName) || present(order.createdByRole))) {
    copy.metaLines.push_back("Operateur: " +
                             joinNonEmpty({order.createdByName.value_or(""),
                                           roleLabel(order.createdByRole.value_or(""))},
                                          " - "));
  }
  if (s.receiptShowShortCode) {
    // Skipped when the order number or id holds no ASCII letter or digit.
    if (std::string code = shortCode(order); !code.empty())
      copy.metaLines.push_back("Code: " + code);
  }
}

void addItems(TicketCopy& copy, const data::Order& order, const ReceiptSettings& rs, bool priced,
              Rendering rendering) {
  const std::string& currency = rs.values.currency;
  const bool kitchen = copy.kind == CopyKind::Kitchen;
  for (const data::OrderItem& item : order.items) {
    TicketItemLines lines;
    lines.quantity =
        kitchen ? "QTE " + std::to_string(item.quantity) : std::to_string(item.quantity) + "x";
    lines.name = item.productName;
    // Client copies always show amounts; kitchen copies only when priced.
    if (!kitchen || priced) {
      lines.amounts =
          formatAmount(item.unitPrice, currency) + " = " + formatAmount(item.totalPrice, currency);
    }
    // Item notes print on every kitchen copy, but on client copies only in HTML.
    if (present(item.notes) && (kitchen || rendering == Rendering::Html)) {
      lines.note = "Note: " + *item.notes;
    }
    copy.items.push_back(std::move(lines));
  }
}

void addTotalsAndPayment(TicketCopy& copy, const data::Order& order, const ReceiptSettings& rs,
                         bool priced) {
  const state::AppSettings& s = rs.values;
  const std::string& currency = s.currency;
  const bool full = copy.kind == CopyKind::Client && !rs.compactClient;

  copy.showAmounts = copy.kind == CopyKind::Client || priced;
  if (copy.showAmounts) {
    if (full && s.receiptShowSubtotal) {
      copy.totalsLines.push_back("Sous-total: " + formatAmount(order.subtotal, currency));
    }
    if (full && order.serviceCharge > 0) {
      copy.totalsLines.push_back("Service: " + formatAmount(order.serviceCharge, currency));
    }
    if (full && order.tax > 0)
      copy.totalsLines.push_back("TVA: " + formatAmount(order.tax, currency));
    if (full && order.discount > 0) {
      copy.totalsLines.push_back("Reduction: -" + formatAmount(order.discount, currency));
    }
    if (s.receiptShowTotal || priced) {
      copy.totalLine = "TOTAL: " + formatAmount(order.total, currency);
      copy.totalBold = s.receiptBoldTotal;
    }
  }

  // Payment lines exist only on a full client copy. An empty vector makes both renderers skip the
  // whole block.
  if (full && s.receiptShowPaymentDetails && present(order.paymentMethod)) {
    copy.paymentLines.push_back("Paiement: " + upperAscii(*order.paymentMethod));
    if (order.amountPaid)
      copy.paymentLines.push_back("Recu: " + formatAmount(*order.amountPaid, currency));
    // Change of zero is omitted, while the amount received prints whenever it is set.
    if (order.change && *order.change > 0) {
      copy.paymentLines.push_back("Rendu: " + formatAmount(*order.change, currency));
    }
  }
}

void addFooter(TicketCopy& copy, const ReceiptSettings& rs, bool priced, Rendering rendering) {
  const state::AppSettings& s = rs.values;
  if (copy.kind == CopyKind::Kitchen) {
    // On paper a priced kitchen copy ends on its total instead of the warning.
    copy.kitchenWarning = rendering == Rendering::Html || !priced;
    return;
  }
  if (s.receiptShowWifi && !s.receiptWifiPassword.empty() &&
      (rendering == Rendering::Raw || !rs.compactClient)) {
    copy.wifiLine = "WiFi: " + s.receiptWifiPassword;
  }
  copy.clientFooter = s.receiptShowFooter;
  if (!copy.clientFooter) return;
  // The footer note splits into lines, each trimmed, and blank lines are dropped. "Merci\n  \nA
  // bientot" gives two lines.
  for (const std::string& line : splitLines(s.receiptFooterNote)) {
    const std::string_view trimmed = trimWhitespace(line);
    if (!trimmed.empty()) copy.footerLines.emplace_back(trimmed);
  }
  if (!s.receiptFooterMessage.empty()) copy.footerLines.push_back(s.receiptFooterMessage);
  // Kept apart from footerLines so HTML can render it right to left.
  if (!s.receiptFooterMessageArabic.empty()) copy.footerArabic = s.receiptFooterMessageArabic;
}

}  // namespace

runtime::Millis ticketMoment(const data::Order& order, runtime::Millis now) {
  if (order.paidAt) return order.paidAt->ms;
  if (order.createdAt) return order.createdAt->ms;
  return now;
}

std::string roleLabel(std::string_view role) {
  if (role == "admin") return "Admin";
  if (role == "manager") return "Manager";
  if (role == "cashier") return "Caissier";
  if (role == "waiter") return "Serveur";
  return {};
}

std::string shortCode(const data::Order& order) {
  // Upper-cases ASCII letters and keeps digits, dropping everything else. "ord-ab-1234x" gives
  // "ORDAB1234X" and then its last six, "B1234X". Shorter results are returned whole.
  const std::string& source = order.orderNumber.empty() ? order.id : order.orderNumber;
  std::string code;
  for (char c : source) {
    if ((c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9')) code.push_back(c);
    if (c >= 'a' && c <= 'z') code.push_back(static_cast<char>(c - 'a' + 'A'));
  }
  return code.size() > 6 ? code.substr(code.size() - 6) : code;
}

std::vector<CopyKind> ticketCopyKinds(const ReceiptSettings& settings) {
  const CopyKind primary = settings.primaryCopy;
  // Without dual printing only the primary copy prints.
  if (!settings.values.receiptEnableDualPrint) return {primary};
  if (!settings.values.receiptDifferentKitchenReceipt) return {primary, primary};
  // With a different kitchen receipt the second copy is the other kind: primary Client gives
  // {Client, Kitchen}, and primary Kitchen gives {Kitchen, Client}.
  return {primary, primary == CopyKind::Kitchen ? CopyKind::Client : CopyKind::Kitchen};
}

TicketCopy describeTicketCopy(const data::Order& order, const ReceiptSettings& rs, CopyKind kind,
                              Rendering rendering, runtime::Millis now) {
  const state::AppSettings& s = rs.values;
  const bool priced = kind == CopyKind::Kitchen && s.receiptKitchenShowPrices;
  TicketCopy copy;
  copy.kind = kind;
  copy.centerHeader = s.receiptCenterHeader;
  // Only client copies with a logo source get a position. Renderers rely on a set position
  // implying logoSource is present.
  if (kind == CopyKind::Client && rs.clientLogo && rs.logoSource) {
    copy.logoPosition = rs.logoPosition;
  }
  copy.label = kind == CopyKind::Kitchen ? kKitchenHeader : kClientHeader;
  // Helpers only append to their own fields, so this order is the block order, not a data
  // dependency.
  addHeader(copy, rs, priced, rendering);
  addMeta(copy, order, rs, now);
  addItems(copy, order, rs, priced, rendering);
  addTotalsAndPayment(copy, order, rs, priced);
  addFooter(copy, rs, priced, rendering);
  const bool codeWanted = kind == CopyKind::Client ? s.receiptShowQrClient : s.receiptShowQrKitchen;
  if (codeWanted) copy.ticketCode = buildTicketCode(order, now);
  return copy;
}

}  // namespace velmora::printing
