/*
 * Renders ticket descriptions as ESC/POS bytes and assembles whole printable documents.
 * renderEscPosCopy walks a TicketCopy top to bottom through an EscPosStream, switching alignment
 * and bold around each block and ending on a feed and a cut. buildEscPosTicket normalises the
 * settings, resolves the paper width and sends report orders to the report builder. Otherwise it
 * converts the logo once, when some copy is a client copy, and concatenates one rendered copy per
 * kind from ticketCopyKinds. buildEscPosTicketAsync moves the same work onto the worker pool.
 */
#include "terminal/printing/receipt_escpos.hpp"

#include <algorithm>

#include "terminal/printing/report_document.hpp"

namespace velmora::printing {
namespace {

const EscCommandTable& C = ESC_COMMANDS;

// Emits the logo only at the copy's chosen position. Kitchen copies have no position, so they
// never get it even when a logo chunk is passed.
void appendLogoAt(EscPosStream& out, const TicketCopy& copy, std::string_view position,
                  const std::optional<Bytes>& logo) {
  if (logo && copy.logoPosition == position) out.append(*logo);
}

}  // namespace

Bytes renderEscPosCopy(const TicketCopy& copy, const ReceiptSettings& settings, int widthMm,
                       const std::optional<Bytes>& logo) {
  EscPosStream out;
  // Each copy starts on INIT and sets its own alignment, so copies concatenated by
  // buildEscPosTicket carry no formatting from the one before.
  out.command(C.INIT).command(copy.centerHeader ? C.ALIGN_CENTER : C.ALIGN_LEFT);
  appendLogoAt(out, copy, "top", logo);

  if (copy.kind == CopyKind::Kitchen) {
    out.command(C.BOLD_ON).command(C.DOUBLE_WIDTH_ON).line(copy.label);
    out.command(C.DOUBLE_WIDTH_OFF).command(C.BOLD_OFF);
  } else {
    out.line(copy.label);
  }
  appendLogoAt(out, copy, "middle", logo);

  if (copy.shopName) {
    if (copy.shopNameBoost) out.command(C.DOUBLE_WIDTH_ON);
    out.line(*copy.shopName);
    if (copy.shopNameBoost) out.command(C.DOUBLE_WIDTH_OFF);
  }
  for (const std::string& line : copy.headerLines) out.line(line);
  appendLogoAt(out, copy, "bottom", logo);

  // The separator still uses the header's alignment; alignment switches to left only for the meta
  // block after it.
  out.line(settings.separatorLine).command(C.ALIGN_LEFT);
  for (const std::string& line : copy.metaLines) out.line(line);
  out.line(settings.separatorLine);

  for (const TicketItemLines& item : copy.items) {
    if (copy.kind == CopyKind::Kitchen) {
      out.command(C.BOLD_ON).line(item.quantity + "  " + item.name).command(C.BOLD_OFF);
    } else {
      out.line(item.quantity + " " + item.name);
    }
    if (item.amounts) out.line("  " + *item.amounts);
    if (item.note) out.line("  " + *item.note);
  }
  out.line(settings.separatorLine);

  if (copy.showAmounts) {
    // Right alignment stays in force for the payment lines too, until WiFi, the warning or the
    // footer changes it.
    out.command(C.ALIGN_RIGHT);
    for (const std::string& line : copy.totalsLines) out.line(line);
    if (copy.totalLine) {
      if (copy.totalBold) out.command(C.BOLD_ON);
      out.line(*copy.totalLine);
      if (copy.totalBold) out.command(C.BOLD_OFF);
    }
  }
  if (!copy.paymentLines.empty()) {
    out.command(C.FEED_LINE);
    for (const std::string& line : copy.paymentLines) out.line(line);
  }
  if (copy.wifiLine) out.command(C.ALIGN_LEFT).line(*copy.wifiLine);

  if (copy.kitchenWarning) {
    out.command(C.ALIGN_CENTER).command(C.BOLD_ON).line(kKitchenFooterWarning).command(C.BOLD_OFF);
  }
  if (copy.clientFooter) {
    out.command(C.ALIGN_CENTER).command(C.FEED_LINE);
    for (const std::string& line : copy.footerLines) out.line(line);
    if (copy.footerArabic) out.line(*copy.footerArabic);
  }
  // The QR module size depends on the paper width.
  if (copy.ticketCode) out.append(buildEscPosQr(*copy.ticketCode, qrModuleSize(widthMm)));

  // Feeds the density's line count before cutting, after a cast to one byte.
  out.command(EscCommandTable::FEED_LINES(static_cast<std::uint8_t>(settings.density.lineSpacing)));
  // With auto-cut on, a partial cut; otherwise a full cut.
  out.command(settings.values.receiptAutoCut ? C.CUT_PAPER_PARTIAL : C.CUT_PAPER);
  return out.take();
}

EscPosDocument buildEscPosTicket(const data::Order& order, const state::AppSettings& appSettings,
                                 std::string_view /*characterSet*/, LogoRenderer* logos,
                                 const runtime::Clock& clock) {
  const ReceiptSettings settings = normalizeReceiptSettings(appSettings);
  const int widthMm = resolveReceiptWidth(settings.values);
  const runtime::Millis now = clock.nowMs();
  // A report never carries a logo warning.
  if (isReportOrder(order)) return {buildEscPosReport(order, settings, widthMm, now), std::nullopt};

  const std::vector<CopyKind> kinds = ticketCopyKinds(settings);
  EscPosDocument document;
  std::optional<Bytes> logo;
  // The logo is fetched and converted at most once per document and reused by every client copy.
  const bool anyClient = std::find(kinds.begin(), kinds.end(), CopyKind::Client) != kinds.end();
  if (anyClient && settings.clientLogo && settings.logoSource) {
    const std::string& size = settings.values.receiptLogoSize;
    // A supplied renderer handles the conversion; otherwise this document converts it alone,
    // passing no renderer.
    EscPosLogo chunk = logos ? logos->render(*settings.logoSource, size, widthMm)
                             : buildEscPosLogo(*settings.logoSource, size, widthMm, nullptr);
    logo = std::move(chunk.bytes);
    document.logoWarning = std::move(chunk.warning);
  }
  for (CopyKind kind : kinds) {
    const TicketCopy copy = describeTicketCopy(order, settings, kind, Rendering::Raw, now);
    const Bytes bytes = renderEscPosCopy(copy, settings, widthMm, logo);
    // Copies are appended back to back, each ending on its own cut.
    document.bytes.insert(document.bytes.end(), bytes.begin(), bytes.end());
  }
  return document;
}

void buildEscPosTicketAsync(runtime::Executor& workers, runtime::EventLoop& loop, data::Order order,
                            state::AppSettings settings, std::string characterSet,
                            LogoRenderer* logos, std::function<void(EscPosDocument)> done) {
  const runtime::Clock& clock = loop.clock();
  // Order, settings and character set are moved into the job. The clock is captured by reference,
  // so the loop's clock must stay alive until the job has run.
  runtime::runOffLoop(
      workers, loop,
      [order = std::move(order), settings = std::move(settings),
       characterSet = std::move(characterSet), logos,
       &clock]() { return buildEscPosTicket(order, settings, characterSet, logos, clock); },
      std::move(done));
}

}  // namespace velmora::printing
