#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "terminal/state/app_settings.hpp"

namespace velmora::printing {

enum class CopyKind { Client, Kitchen };

// How dense a ticket is: the shop name's size, the feed at the end of a raw copy and the HTML
// font sizes.
struct DensityPreset {
  bool headerBoost = true;
  int lineSpacing = 4;
  int htmlFontSize = 12;
  int htmlHeaderSize = 16;

  bool operator==(const DensityPreset&) const = default;
};
DensityPreset densityPreset(std::string_view mode);

// The settings as every document builder reads them: the record with its fall-backs applied,
// and the choices derived from it, decided here once.
struct ReceiptSettings {
  state::AppSettings values;  // normalised: templates, logo flags, shop texts

  bool clientLogo = true;  // the client-logo flag
  CopyKind primaryCopy = CopyKind::Client;
  bool compactClient = false;  // the effective client template is "compact"
  std::string clientTemplate;  // effective: "classique", "compact" or "promo"
  DensityPreset density;
  std::optional<std::string> logoSource;  // only sources a document may load
  std::string logoPosition;               // "top", "middle" or "bottom"
  std::string separatorLine;              // 32 characters
};

ReceiptSettings normalizeReceiptSettings(const state::AppSettings& settings);

inline constexpr std::string_view kDefaultShopName = "velmora";
inline constexpr std::string_view kDefaultCurrency = "DH";
inline constexpr std::size_t kSeparatorLength = 32;

std::string separatorLine(std::string_view style);

// A trimmed logo source when it is an inline image, an HTTP(S) address or an application path
// ("/..."); nothing otherwise (file addresses, bare file names, other schemes).
std::optional<std::string> acceptedLogoSource(std::string_view receiptLogoUrl);

// The ticket code's QR module size on that paper width.
inline int qrModuleSize(int widthMm) {
  return widthMm == 58 ? 4 : 5;
}

// The HTML logo box in CSS pixels.
struct PixelBox {
  int width = 0;
  int height = 0;
};
PixelBox htmlLogoBox(std::string_view logoSize, int widthMm);

// 58 or 80: an explicit width mode ("58"/"80"), else the paper marks in the printer's name (the
// given device, else the selected printer), else the configured paper width.
int resolveReceiptWidth(const state::AppSettings& settings,
                        std::optional<std::string_view> widthMode = std::nullopt,
                        std::optional<std::string_view> deviceName = std::nullopt);
// 58 or 80 from marks such as "58mm", "POS-80" or 3" in a printer name; nothing without a mark.
std::optional<int> widthFromPrinterName(std::string_view name);

}  // namespace velmora::printing
