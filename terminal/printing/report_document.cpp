/*
 * Lays out service and cash reports, recognised by their order-number prefix, as a "RAPPORT"
 * ticket in two forms: raw ESC/POS bytes and an HTML page. Both forms start from the same line
 * list. reportLines filters the order's item names, and the compact template keeps only the key
 * lines. The ESC/POS path then word-wraps each line to the paper's column count, while the HTML
 * path leaves the wrapping to CSS. Both read the normalised ReceiptSettings, so the templates,
 * logo position and separator must come from normalizeReceiptSettings.
 */
#include "terminal/printing/report_document.hpp"

#include <array>

#include "terminal/printing/html_page.hpp"
#include "terminal/printing/text_format.hpp"
#include "terminal/printing/ticket_code.hpp"

namespace velmora::printing {
namespace {

// Short alias for the shared ESC/POS command table that buildEscPosReport uses.
const EscCommandTable& C = ESC_COMMANDS;

// Longer keys first where one starts another, so "total cmd" is seen as itself.
constexpr std::array<std::string_view, 8> kCompactKeys = {
    "rapport", "date", "periode", "total cmd", "total", "especes", "cash", "cmd"};

// A key line starts with one of kCompactKeys as a whole word, in any case. "Total: 120" matches;
// "totalement" does not.
bool isKeyLine(std::string_view line) {
  for (std::string_view key : kCompactKeys) {
    if (startsWithWord(line, key)) return true;
  }
  return false;
}

// Classes used by buildReportHtml. The .line class keeps runs of spaces and breaks long words,
// taking the place of the column wrap that the raw form applies.
constexpr std::string_view kReportStyles =
    ".header{text-align:center;font-weight:700;margin-bottom:6px;}\n"
    ".divider{margin:4px 0;}\n"
    ".line{margin:2px 0;white-space:pre-wrap;word-break:break-word;}\n"
    ".qr-block{margin:8px auto 4px;width:fit-content;border:1px dashed #bbb;border-radius:6px;"
    "padding:4px 8px;font-size:10px;}\n";

}  // namespace

bool isReportOrder(const data::Order& order) {
  // The number is trimmed and uppercased first, so " rapport-resume-12" counts as a report.
  const std::string number = upperAscii(trimWhitespace(order.orderNumber));
  return number.rfind(kReportSummaryPrefix, 0) == 0 || number.rfind(kReportServerPrefix, 0) == 0;
}

std::vector<std::string> reportLines(const data::Order& order, const ReceiptSettings& settings) {
  std::vector<std::string> lines;
  for (const data::OrderItem& item : order.items) {
    std::string line = collapseWhitespace(item.productName);
    // Item names that collapse to nothing are dropped before any filtering or counting.
    if (line.empty()) continue;
    // The period line is recognised by its first word only, e.g. "Periode: 08:00-16:00".
    if (!settings.values.receiptShowReportPeriod && startsWithWord(line, "periode")) continue;
    lines.push_back(std::move(line));
  }
  if (settings.values.receiptReportTemplate != "compact") return lines;

  // With the compact template, key lines are kept in their original order, stopping at
  // kCompactReportLines. Example: twelve lines that include three key lines give just those three.
  std::vector<std::string> kept;
  for (const std::string& line : lines) {
    if (!isKeyLine(line)) continue;
    kept.push_back(line);
    if (kept.size() == kCompactReportLines) break;
  }
  if (kept.empty()) {
    // When there is no key line at all, the first lines are kept, up to nine. A compact report is
    // then empty only when the order has no printable line.
    kept.assign(lines.begin(), lines.begin() + std::min(lines.size(), kCompactReportLines));
  }
  return kept;
}

std::vector<std::string> wrapReportLine(std::string_view line, std::size_t width) {
  const std::string_view trimmed = trimWhitespace(line);
  // A width of 0 turns wrapping off. A line that fits comes back trimmed as its only piece.
  // Columns are counted in code points, not bytes.
  if (width == 0 || columnCount(trimmed) <= width) return {std::string(trimmed)};

  std::vector<std::string> pieces;
  std::string current;
  std::size_t currentColumns = 0;
  // Pushes the line being built, if there is one, and resets the counters. It is called before a
  // cut word and once at the end.
  const auto flush = [&] {
    if (!current.empty()) pieces.push_back(std::move(current));
    current.clear();
    currentColumns = 0;
  };
  std::string_view rest = trimmed;
  while (!rest.empty()) {
    const std::size_t space = rest.find(' ');
    std::string_view word = rest.substr(0, space);
    rest = space == std::string_view::npos ? std::string_view{} : rest.substr(space + 1);
    // Consecutive spaces yield empty words, which are skipped, so a run of spaces never starts a
    // piece.
    if (word.empty()) continue;
    const std::size_t columns = columnCount(word);
    // A word wider than the line ends the current line and is cut into pieces of width columns.
    // Example: width 4 and "abcdefghij" give "abcd", "efgh" and "ij". The last piece is not joined
    // to the words that follow.
    if (columns > width) {
      flush();
      while (!word.empty()) {
        const std::string_view piece = takeColumns(word, width);
        pieces.emplace_back(piece);
        word.remove_prefix(piece.size());
      }
      continue;
    }
    if (current.empty()) {
      current = word;
      currentColumns = columns;
    } else if (currentColumns + 1 + columns <= width) {
      current.append(" ").append(word);
      currentColumns += 1 + columns;
    } else {
      flush();
      current = word;
      currentColumns = columns;
    }
  }
  flush();
  return pieces;
}

Bytes buildEscPosReport(const data::Order& order, const ReceiptSettings& settings, int widthMm,
                        runtime::Millis now) {
  const state::AppSettings& s = settings.values;
  const bool compact = s.receiptReportTemplate == "compact";
  EscPosStream out;
  // Centre and bold for the header. Bold ends after "RAPPORT", followed by a feed and left
  // alignment for the body.
  out.command(C.INIT).command(C.ALIGN_CENTER).command(C.BOLD_ON);
  // The compact template prints no shop name.
  if (!compact && s.receiptShowBusinessName && !s.shopName.empty()) out.line(s.shopName);
  out.text("RAPPORT").command(C.BOLD_OFF).command(C.FEED_LINE).command(C.ALIGN_LEFT);
  out.line(settings.separatorLine);
  const std::size_t width = reportLineWidth(widthMm);
  for (const std::string& line : reportLines(order, settings)) {
    for (const std::string& piece : wrapReportLine(line, width)) out.line(piece);
  }
  out.line(settings.separatorLine);
  if (s.receiptShowQrManager) {
    // The QR module size follows the paper width: 4 on 58 mm, 5 otherwise.
    out.append(buildEscPosQr(buildTicketCode(order, now), qrModuleSize(widthMm)));
  }
  // Three blank lines are fed before the cut. receiptAutoCut chooses the partial cut, otherwise
  // the full cut is used.
  out.command(EscCommandTable::FEED_LINES(3));
  out.command(s.receiptAutoCut ? C.CUT_PAPER_PARTIAL : C.CUT_PAPER);
  return out.take();
}

std::string buildReportHtml(const data::Order& order, const ReceiptSettings& settings, int widthMm,
                            bool autoPrintScript, runtime::Millis now) {
  const state::AppSettings& s = settings.values;
  const bool compact = s.receiptReportTemplate == "compact";
  // A logo needs both the client-logo flag and a source that acceptedLogoSource let through.
  const bool withLogo = settings.clientLogo && settings.logoSource.has_value();
  // Returns the logo markup only for the slot that matches logoPosition. Because positions are
  // normalised, exactly one of the three calls below can produce it.
  const auto logoAt = [&](std::string_view position) -> std::string {
    if (!withLogo || settings.logoPosition != position) return {};
    return logoHtml(*settings.logoSource, position, s.receiptLogoSize);
  };

  std::string body;
  body += logoAt("top");
  if (!compact) {
    // Compact reports leave out the shop name, as the raw form does.
    const std::string name = s.shopName.empty() ? std::string(kDefaultShopName) : s.shopName;
    body += "<div class=\"header\">" + escapeHtml(name) + "</div>\n";
  }
  body += logoAt("middle");
  body += "<div class=\"header\">RAPPORT</div>\n";
  body += logoAt("bottom");
  body += "<div class=\"divider\">" + escapeHtml(settings.separatorLine) + "</div>\n";
  for (const std::string& line : reportLines(order, settings)) {
    body += "<div class=\"line\">" + escapeHtml(line) + "</div>\n";
  }
  body += "<div class=\"divider\">" + escapeHtml(settings.separatorLine) + "</div>\n";
  if (s.receiptShowQrManager) {
    body += "<div class=\"qr-block\">QR: " + escapeHtml(buildTicketCode(order, now)) + "</div>\n";
  }

  HtmlPageFrame frame;
  // The page title is the record's customer name when it is set and non-empty, otherwise
  // "RAPPORT".
  frame.title = order.customerName && !order.customerName->empty() ? *order.customerName
                                                                   : std::string("RAPPORT");
  frame.widthMm = widthMm;
  frame.fontSize = 12;
  // The logo styles are sized from the page width derived from widthMm.
  frame.styles = std::string(kReportStyles) + logoStyles(htmlPageWidth(widthMm));
  frame.autoPrintScript = autoPrintScript;
  return renderHtmlPage(frame, body);
}

}  // namespace velmora::printing
