#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "terminal/data/records.hpp"
#include "terminal/printing/receipt_settings.hpp"
#include "terminal/runtime/clock.hpp"

namespace velmora::printing {

// What one copy of a ticket says, block by block, decided once for both renderings. The raw and
// the HTML renderings differ in a few blocks, so the description is made for one of them.
enum class Rendering { Raw, Html };

inline constexpr std::string_view kClientHeader = "TICKET CLIENT";
inline constexpr std::string_view kKitchenHeader = "TICKET CUISINE";
inline constexpr std::string_view kKitchenFooterWarning = "NE PAS REMETTRE AU CLIENT";

struct TicketItemLines {
  std::string quantity;  // "QTE 2" on kitchen copies, "2x" on client copies
  std::string name;
  std::optional<std::string> amounts;  // "12.00 DH = 24.00 DH"
  std::optional<std::string> note;     // "Note: sans sucre"
};

struct TicketCopy {
  CopyKind kind = CopyKind::Client;
  bool centerHeader = true;
  std::optional<std::string> logoPosition;  // "top", "middle" or "bottom" when the copy has a logo
  std::string label;
  std::optional<std::string> shopName;
  bool shopNameBoost = false;
  std::vector<std::string> headerLines;  // address, city, "Tel: ", "IF: "
  std::vector<std::string> metaLines;
  std::vector<TicketItemLines> items;
  bool showAmounts = false;
  std::vector<std::string> totalsLines;  // before the total
  std::optional<std::string> totalLine;
  bool totalBold = false;
  std::vector<std::string> paymentLines;  // empty: no payment block
  std::optional<std::string> wifiLine;
  bool kitchenWarning = false;
  bool clientFooter = false;
  std::vector<std::string> footerLines;
  std::optional<std::string> footerArabic;  // right to left in HTML
  std::optional<std::string> ticketCode;
};

TicketCopy describeTicketCopy(const data::Order& order, const ReceiptSettings& settings,
                              CopyKind kind, Rendering rendering, runtime::Millis now);

// The copies of one ticket, in print order: the primary copy, then with dual printing either
// the same again or the other kind.
std::vector<CopyKind> ticketCopyKinds(const ReceiptSettings& settings);

// "Admin", "Manager", "Caissier", "Serveur"; any other role an empty text.
std::string roleLabel(std::string_view role);

// The order number (else the id) with only its letters and digits, upper-cased, last 6.
std::string shortCode(const data::Order& order);

// The moment a ticket shows: paidAt, else createdAt, else `now`.
runtime::Millis ticketMoment(const data::Order& order, runtime::Millis now);

}  // namespace velmora::printing
