/*
 * Renders ticket descriptions as HTML and wraps them in a printable page. renderHtmlCopy turns one
 * TicketCopy into a receipt block of divs, escaping every text it takes from the copy.
 * buildReceiptHtml normalises the settings, picks the page width and sends report orders to the
 * report page. Otherwise it joins one block per kind from ticketCopyKinds, with a tear line
 * between consecutive copies, inside a frame carrying the ticket and logo styles.
 * buildReceiptPreviewHtml reuses it with the print script off.
 */
#include "terminal/printing/receipt_html.hpp"

#include "terminal/printing/html_page.hpp"
#include "terminal/printing/report_document.hpp"
#include "terminal/printing/text_format.hpp"

namespace velmora::printing {
namespace {

// Inserts content unescaped, so callers must pass markup they have already escaped; textDiv does
// that for plain text.
std::string div(std::string_view classes, std::string_view escapedContent) {
  std::string out = "<div";
  if (!classes.empty()) out += " class=\"" + std::string(classes) + "\"";
  out += ">";
  out += escapedContent;
  out += "</div>\n";
  return out;
}

std::string textDiv(std::string_view classes, std::string_view text) {
  return div(classes, escapeHtml(text));
}

// Only the shop name size comes from the density preset; every other rule is fixed.
std::string ticketStyles(const DensityPreset& density) {
  return ".shop-name{font-size:" + std::to_string(density.htmlHeaderSize) +
         "px;font-weight:700;}\n"
         ".copy-label{text-transform:uppercase;letter-spacing:0.06em;margin-bottom:6px;}\n"
         ".copy-label-client{font-size:12px;font-weight:500;}\n"
         ".copy-label-kitchen{font-size:16px;font-weight:800;}\n"
         ".divider{margin:6px 0;white-space:pre;}\n"
         ".item-row{margin-bottom:6px;}\n"
         ".item-row-kitchen .qty-label{font-size:13px;font-weight:800;margin-right:4px;}\n"
         ".muted{color:#555;font-size:11px;}\n"
         ".totals{margin-top:8px;text-align:right;}\n"
         ".total{margin-top:6px;padding-top:6px;border-top:1px solid #000;}\n"
         ".bold{font-weight:700;}\n"
         ".payment,.wifi{margin-top:8px;}\n"
         ".footer{margin-top:12px;}\n"
         ".kitchen-warning{font-size:11px;font-weight:700;}\n"
         ".qr-block{margin-top:10px;border:1px dashed #999;border-radius:6px;padding:6px;"
         "text-align:center;}\n"
         ".qr-title{font-size:10px;text-transform:uppercase;letter-spacing:0.03em;color:#444;}\n"
         ".qr-value{margin-top:4px;font-size:10px;word-break:break-all;}\n"
         ".tear{margin:12px 0;border-top:1px dashed #000;}\n";
}

// An explicit width wins over the paper width setting, and either goes through htmlPageWidth.
int pageWidth(const state::AppSettings& settings, std::optional<int> requested) {
  return htmlPageWidth(requested ? *requested : settings.receiptPaperWidth);
}

}  // namespace

std::string renderHtmlCopy(const TicketCopy& copy, const ReceiptSettings& settings) {
  const bool kitchen = copy.kind == CopyKind::Kitchen;
  const auto logoAt = [&](std::string_view position) -> std::string {
    // Dereferences logoSource only when a position is set, which describeTicketCopy does only when
    // a logo source exists.
    if (copy.logoPosition != position) return {};
    return logoHtml(*settings.logoSource, position, settings.values.receiptLogoSize);
  };

  std::string header;
  header += logoAt("top");
  header += textDiv(kitchen ? "copy-label copy-label-kitchen" : "copy-label copy-label-client",
                    copy.label);
  header += logoAt("middle");
  if (copy.shopName) header += textDiv("shop-name", *copy.shopName);
  for (const std::string& line : copy.headerLines) header += textDiv("", line);
  header += logoAt("bottom");

  std::string out = "<div class=\"receipt-block\">\n";
  out += "<div class=\"header\" style=\"text-align:" +
         std::string(copy.centerHeader ? "center" : "left") + "\">\n" + header + "</div>\n";
  // Built once and reused for all three separators.
  const std::string divider = textDiv("divider", settings.separatorLine);
  out += divider;
  std::string meta;
  for (const std::string& line : copy.metaLines) meta += textDiv("", line);
  out += div("meta", "\n" + meta);
  out += divider;

  for (const TicketItemLines& item : copy.items) {
    std::string row;
    if (kitchen) {
      // Quantity and name are escaped separately because the span markup around them must stay
      // unescaped.
      row += div("", "<span class=\"qty-label\">" + escapeHtml(item.quantity) + "</span> " +
                         escapeHtml(item.name));
    } else {
      row += textDiv("", item.quantity + " " + item.name);
    }
    if (item.amounts) row += textDiv("text-right", *item.amounts);
    if (item.note) row += textDiv("muted", *item.note);
    // Each row's class differs by kind, so kitchen rows pick up the larger quantity label style.
    out += div(kitchen ? "item-row item-row-kitchen" : "item-row item-row-client", "\n" + row);
  }
  out += divider;

  if (copy.showAmounts) {
    std::string totals;
    for (const std::string& line : copy.totalsLines) totals += textDiv("", line);
    if (copy.totalLine) totals += textDiv(copy.totalBold ? "total bold" : "total", *copy.totalLine);
    out += div("totals", "\n" + totals);
  }
  if (!copy.paymentLines.empty()) {
    std::string payment;
    for (const std::string& line : copy.paymentLines) payment += textDiv("", line);
    out += div("payment", "\n" + payment);
  }
  if (copy.wifiLine) out += textDiv("wifi", *copy.wifiLine);
  if (copy.kitchenWarning) {
    out += textDiv("footer text-center kitchen-warning", kKitchenFooterWarning);
  }
  if (copy.clientFooter) {
    std::string footer;
    for (const std::string& line : copy.footerLines) footer += textDiv("", line);
    if (copy.footerArabic) {
      // The Arabic footer gets its own right-to-left div inside the footer block.
      footer += "<div dir=\"rtl\" lang=\"ar\">" + escapeHtml(*copy.footerArabic) + "</div>\n";
    }
    out += div("footer text-center", "\n" + footer);
  }
  if (copy.ticketCode) {
    out += div("qr-block",
               "\n" + textDiv("qr-title", "QR Ticket") + textDiv("qr-value", *copy.ticketCode));
  }
  out += "</div>\n";
  return out;
}

std::string buildReceiptHtml(const data::Order& order, const state::AppSettings& appSettings,
                             const ReceiptHtmlOptions& options, runtime::Millis now) {
  const ReceiptSettings settings = normalizeReceiptSettings(appSettings);
  const int widthMm = pageWidth(settings.values, options.widthMm);
  if (isReportOrder(order)) {
    return buildReportHtml(order, settings, widthMm, options.autoPrintScript, now);
  }

  std::string body;
  bool first = true;
  for (CopyKind kind : ticketCopyKinds(settings)) {
    // A tear line goes only between copies: two copies give one tear.
    if (!first) body += "<div class=\"tear\"></div>\n";
    first = false;
    body +=
        renderHtmlCopy(describeTicketCopy(order, settings, kind, Rendering::Html, now), settings);
  }

  HtmlPageFrame frame;
  frame.title = "Impression - " + order.orderNumber;
  frame.widthMm = widthMm;
  frame.fontSize = settings.density.htmlFontSize;
  // Asks the page to print colours exactly as styled.
  frame.exactColours = true;
  frame.styles = ticketStyles(settings.density) + logoStyles(widthMm);
  frame.autoPrintScript = options.autoPrintScript;
  return renderHtmlPage(frame, body);
}

std::string buildReceiptPreviewHtml(const data::Order& order, const state::AppSettings& settings,
                                    const ReceiptPreviewOptions& options, runtime::Millis now) {
  ReceiptHtmlOptions html;
  html.autoPrintScript = false;
  // Always sets a width, so the preview never falls back to the raw paper width setting as
  // buildReceiptHtml would; it uses the width resolved from the settings instead.
  html.widthMm = options.widthMm ? *options.widthMm : resolveReceiptWidth(settings);
  return buildReceiptHtml(order, settings, html, now);
}

}  // namespace velmora::printing
