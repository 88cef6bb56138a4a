/*
 * Turns the stored app settings into the choices the receipt and report builders read.
 * normalizeReceiptSettings copies the record, forces each template and logo field into its known
 * values and fills the shop name and currency. It then derives the copy kind, the effective client
 * template, the density, the logo source, the logo position and the separator from that normalised
 * copy. The width helpers stand apart: resolveReceiptWidth picks 58 or 80 mm from an explicit
 * mode, then from marks in a printer name, then from the stored paper width.
 */
#include "terminal/printing/receipt_settings.hpp"

#include <array>

#include "terminal/printing/text_format.hpp"

namespace velmora::printing {
namespace {

// Plain case-sensitive substring search; the caller lowercases the text first.
bool containsAny(std::string_view text, std::initializer_list<std::string_view> marks) {
  for (std::string_view mark : marks) {
    if (text.find(mark) != std::string_view::npos) return true;
  }
  return false;
}

}  // namespace

DensityPreset densityPreset(std::string_view mode) {
  if (mode == "compact") return {false, 3, 11, 14};
  if (mode == "large") return {true, 5, 13, 18};
  // Any mode other than "compact" or "large", the empty string included, gets this middle preset.
  return {true, 4, 12, 16};
}

std::string separatorLine(std::string_view style) {
  // An unknown style falls back to '-', so the line is always kSeparatorLength characters of one
  // kind.
  const char c = style == "equal" ? '=' : style == "dot" ? '.' : '-';
  return std::string(kSeparatorLength, c);
}

std::optional<std::string> acceptedLogoSource(std::string_view receiptLogoUrl) {
  const std::string_view source = trimWhitespace(receiptLogoUrl);
  const std::string scheme = lowerAscii(source.substr(0, 8));  // inline logos run to megabytes
  if (source.substr(0, 11) == "data:image/" || scheme.rfind("http://", 0) == 0 ||
      scheme == "https://" || (!source.empty() && source.front() == '/')) {
    return std::string(source);
  }
  return std::nullopt;
}

ReceiptSettings normalizeReceiptSettings(const state::AppSettings& settings) {
  ReceiptSettings out;
  state::AppSettings& v = out.values;
  v = settings;

  const std::string& checkout = settings.receiptCheckoutTemplate;
  // Any checkout value other than "kitchen" or "compact" becomes "client".
  v.receiptCheckoutTemplate = checkout == "kitchen" || checkout == "compact" ? checkout : "client";
  // "promo" wins here even under a compact checkout, but clientTemplate below still becomes
  // compact. Example: checkout "compact" with client "promo" keeps values.receiptClientTemplate at
  // "promo", while clientTemplate is "compact" and the density uses the compact preset.
  if (settings.receiptClientTemplate == "promo") {
    v.receiptClientTemplate = "promo";
  } else if (settings.receiptClientTemplate == "compact" ||
             v.receiptCheckoutTemplate == "compact") {
    v.receiptClientTemplate = "compact";
  } else {
    v.receiptClientTemplate = "classique";
  }
  // The record holds both logo switches as plain booleans, so the client switch is always set
  // and is the one that decides; the kitchen copy never carries a logo.
  out.clientLogo = settings.receiptClientShowLogo;
  v.receiptClientShowLogo = out.clientLogo;
  v.receiptKitchenShowLogo = false;

  if (v.shopName.empty()) v.shopName = kDefaultShopName;
  if (v.currency.empty()) v.currency = kDefaultCurrency;
  // Address and phone fall back to their defaults, which are empty.

  out.primaryCopy = v.receiptCheckoutTemplate == "kitchen" ? CopyKind::Kitchen : CopyKind::Client;
  out.clientTemplate =
      v.receiptCheckoutTemplate == "compact" ? std::string("compact") : v.receiptClientTemplate;
  out.compactClient = out.clientTemplate == "compact";
  // A compact client template overrides receiptTemplateMode when picking the density.
  out.density = densityPreset(out.compactClient ? "compact" : v.receiptTemplateMode);
  out.logoSource = acceptedLogoSource(v.receiptLogoUrl);
  const std::string& position = v.receiptLogoPosition;
  // An unknown position becomes "top", so exactly one of the three logo slots can match.
  out.logoPosition = position == "middle" || position == "bottom" ? position : std::string("top");
  out.separatorLine = separatorLine(v.receiptSeparatorStyle);
  return out;
}

PixelBox htmlLogoBox(std::string_view logoSize, int widthMm) {
  // Only exactly 58 gets the narrow boxes; every other width uses the 80 mm sizes, and an unknown
  // size gets the middle box.
  const bool narrow = widthMm == 58;
  if (logoSize == "small") return narrow ? PixelBox{64, 22} : PixelBox{92, 30};
  if (logoSize == "large") return narrow ? PixelBox{104, 38} : PixelBox{148, 52};
  if (logoSize == "xlarge") return narrow ? PixelBox{124, 48} : PixelBox{178, 64};
  return narrow ? PixelBox{84, 30} : PixelBox{120, 42};
}

std::optional<int> widthFromPrinterName(std::string_view name) {
  // Lowercased so that names such as "POS-80" or "58MM" match the marks.
  const std::string lower = lowerAscii(name);
  // The 58 mm marks are tested first: a name carrying both is a 58 mm printer.
  if (containsAny(lower, {"58mm", "58 mm", "pos-58", "pos58", "2 inch", "2-inch", "2\""})) {
    return 58;
  }
  if (containsAny(lower, {"80mm", "80 mm", "pos-80", "pos80", "3 inch", "3-inch", "3\""})) {
    return 80;
  }
  return std::nullopt;
}

int resolveReceiptWidth(const state::AppSettings& settings,
                        std::optional<std::string_view> widthMode,
                        std::optional<std::string_view> deviceName) {
  // An empty explicit mode counts as absent and defers to the stored mode. A mode other than "58"
  // or "80" falls through to the printer name.
  const std::string_view mode = widthMode && !widthMode->empty()
                                    ? *widthMode
                                    : std::string_view(settings.windowsReceiptWidthMode);
  if (mode == "58") return 58;
  if (mode == "80") return 80;

  std::string_view name;
  // The device follows the same rule: empty means absent. With neither a device nor a selected
  // printer, name stays empty and no mark can match.
  if (deviceName && !deviceName->empty()) {
    name = *deviceName;
  } else if (settings.windowsSelectedPrinter) {
    name = *settings.windowsSelectedPrinter;
  }
  if (auto width = widthFromPrinterName(name)) return *width;
  // Any stored paper width other than 58, zero included, resolves to 80.
  return settings.receiptPaperWidth == 58 ? 58 : 80;
}

}  // namespace velmora::printing
