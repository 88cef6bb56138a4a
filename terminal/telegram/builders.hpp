/*
 * Declares one input struct per Telegram alert and the builder that turns it into message text.
 * Each struct carries the event's figures, free text and a Lang that defaults to French. Several
 * structs also carry a currency that defaults to "DH". Most builders also take `now`, which stands
 * in for a missing event time. Optional fields mark data the builder may leave out of the text.
 * Counts are doubles, so they pass through the same number formatting as money figures.
 */
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "terminal/runtime/clock.hpp"
#include "terminal/telegram/catalogue.hpp"

namespace velmora::telegram {

// One builder per alert type: event data in, one Telegram HTML message in the chosen language
// out. Builders never throw: when anything goes wrong (a missing order number, a failed
// allocation) they return a one-line French fallback. Names, notes and labels are escaped here;
// the returned text is sanitised again by the alert pipeline. `now` is the moment the builder
// runs (epoch ms), shown in local time.

struct AlertItem {
  std::string name;
  // The default of 1 makes an item given without a quantity count once.
  double qty = 1;
  double unitPrice = 0;
  std::optional<double> totalPrice;  // else qty × unitPrice
  // appendItems prints item lines without this note.
  std::string note;
};

struct NewOrderAlert {
  std::optional<std::string> orderNumber;
  double total = 0;
  // The currency passes through escapeHtml inside money() before it reaches the message.
  std::string currency = "DH";
  std::string paymentMethod;
  std::string cashierName;
  std::string tableNumber;
  std::vector<AlertItem> items;
  std::optional<double> subtotal;
  double discount = 0;
  double tax = 0;
  double serviceCharge = 0;
  double amountPaid = 0;
  double change = 0;
  double tip = 0;
  std::optional<runtime::Millis> createdAt;
  // These flags choose whether the item list and the cashier line appear in the message.
  bool includeItems = true;
  bool includeCashier = true;
  // pick() treats any value other than darija as French.
  Lang lang = Lang::fr;
};

struct VoidCancelAlert {
  std::optional<std::string> orderNumber;
  double total = 0;
  std::string currency = "DH";
  std::string cashierName;
  std::string reason;
  std::vector<AlertItem> items;
  bool includeItems = true;
  bool includeCashier = true;
  Lang lang = Lang::fr;
};

struct LargeDiscountAlert {
  std::optional<std::string> orderNumber;
  double discountAmount = 0;
  double total = 0;
  std::string currency = "DH";
  std::string cashierName;
  std::vector<AlertItem> items;
  bool includeCashier = true;
  bool includeItems = true;
  Lang lang = Lang::fr;
};

struct LowStockItem {
  std::string productId;
  std::string name;
  double currentStock = 0;
  double threshold = 0;
  std::string category;
  double dailyVelocity = 0;  // units sold per day, 0 when unknown
};

struct LowStockDetailedAlert {
  std::vector<LowStockItem> items;
  Lang lang = Lang::fr;
};

struct PrinterFailureAlert {
  std::string printerName;
  // The value is escaped, then appended to "alert.printer_failure." to form a translation key.
  std::string errorKind = "unknown";  // offline, timeout, paper_jam, connection, unknown
  // Only values above 1 add the repeated-failure line, and that line names a fixed 30-minute
  // window.
  int repeatCount = 1;
  // When absent, the builder's `now` is shown instead.
  std::optional<runtime::Millis> occurredAt;
  Lang lang = Lang::fr;
};

struct ShiftCloseAlert {
  std::string cashierName;
  std::optional<runtime::Millis> openedAt;
  std::optional<runtime::Millis> closedAt;
  double totalSales = 0;
  double totalOrders = 0;
  double cashSales = 0;
  double cardSales = 0;
  double totalDiscounts = 0;
  double cancelledOrders = 0;
  std::optional<double> openingAmount;
  std::optional<double> closingAmount;
  std::optional<double> cashDifference;
  std::string currency = "DH";
  Lang lang = Lang::fr;
};

struct LateShiftCloseAlert {
  std::string cashierName;
  double limitHours = 0;
  double minutesLate = 0;
  Lang lang = Lang::fr;
};

struct CashMismatchAlert {
  double expectedCash = 0;
  double countedCash = 0;
  std::string cashierName;
  std::string currency = "DH";
  Lang lang = Lang::fr;
};

struct ExcessiveVoidsAlert {
  double count = 0;
  // count and windowMinutes go into the translated body; threshold appears only in the closing
  // italic line.
  double windowMinutes = 0;
  double threshold = 0;
  Lang lang = Lang::fr;
};

struct NoSalesWindowAlert {
  double minutesSinceLastSale = 0;
  // Adds a "last sale" time line only when set.
  std::optional<runtime::Millis> lastSaleTime;
  Lang lang = Lang::fr;
};

struct DailySummaryAlert {
  std::optional<runtime::Millis> date;
  double ordersCount = 0;
  double totalRevenue = 0;
  std::optional<double> avgOrderValue;
  std::optional<double> cashOrders;
  std::optional<double> cardOrders;
  double cancelledOrders = 0;
  std::string topSeller;
  std::optional<double> topSellerCount;
  std::optional<int> busiestHour;
  double totalExpenses = 0;
  std::optional<double> netRevenue;
  double targetRevenue = 0;
  std::string currency = "DH";
  Lang lang = Lang::fr;
};

// A product or item in a ranking: units sold and the money they brought.
struct RankedSale {
  std::string name;
  double quantity = 0;
  double revenue = 0;
};

struct DayFigure {
  std::string label;
  double revenue = 0;
};

struct WeeklyBriefingAlert {
  std::string weekLabel;
  double ordersCount = 0;
  double totalRevenue = 0;
  std::optional<double> avgDailyRevenue;
  std::optional<double> growthPct;
  std::optional<DayFigure> bestDay;
  std::optional<DayFigure> worstDay;
  std::vector<RankedSale> topProducts;
  std::string currency = "DH";
  Lang lang = Lang::fr;
};

struct HourlySummaryAlert {
  int hour = 0;
  double totalOrders = 0;
  double totalRevenue = 0;
  std::vector<RankedSale> topItems;
  std::string currency = "DH";
  Lang lang = Lang::fr;
};

struct PredictiveAlert {
  double currentRevenue = 0;
  double projectedRevenue = 0;
  double dailyTarget = 0;
  double variance = 0;
  std::string confidenceLevel;  // high, medium, anything else low
  std::string currency = "DH";
  Lang lang = Lang::fr;
};

struct RiskFlagAlert {
  // Passed through sanitizeFreeText with a limit of 200.
  std::string summary;
  std::string actorRef;
  std::optional<runtime::Millis> triggeredAt;
  // Used only by the one-line fallback text, not by the full message.
  std::string severity;
  Lang lang = Lang::fr;
};

struct SmartRecommendationAlert {
  // Escaped and prefixed with "rec." to form the translation key for the headline.
  std::string type;  // promote_item, bundle_suggestion, price_action, stock_action, upsell
  std::string productName;
  std::string reason;
  std::string action;
  // Multiplied by 100 and passed through roundHalfUp before it is shown as a percentage.
  double confidence = 0;  // 0 to 1
  Lang lang = Lang::fr;
};

struct CashierFigure {
  std::string name;
  double orders = 0;
  double total = 0;
};

struct SalesTeamReport {
  std::string title;
  std::string periodLabel;
  double totalRevenue = 0;
  double ordersCount = 0;
  std::vector<CashierFigure> topCashiers;
  std::vector<RankedSale> topItems;  // revenue is the item's total
  std::string currency = "DH";
  Lang lang = Lang::fr;
};

struct SyncFailureAlert {
  std::string detail;
  Lang lang = Lang::fr;
};

std::string buildNewOrderAlert(const NewOrderAlert& order, runtime::Millis now);
std::string buildVoidCancelAlert(const VoidCancelAlert& order, runtime::Millis now);
std::string buildNoSaleOpenAlert(std::string_view cashierName, Lang lang, runtime::Millis now);
std::string buildLargeDiscountAlert(const LargeDiscountAlert& order, runtime::Millis now);
// The only builder with a default language; it takes neither a struct nor `now`.
std::string buildLowStockAlert(std::string_view productName, double stock, Lang lang = Lang::fr);
std::string buildLowStockDetailedAlert(const LowStockDetailedAlert& stock, runtime::Millis now);
std::string buildPrinterFailureAlert(const PrinterFailureAlert& failure, runtime::Millis now);
std::string buildShiftAnomalyAlert(std::string_view kind, std::string_view note, Lang lang,
                                   runtime::Millis now);
// Takes no `now`, unlike most builders here.
std::string buildShiftCloseAlert(const ShiftCloseAlert& shift);
std::string buildLateShiftCloseAlert(const LateShiftCloseAlert& shift, runtime::Millis now);
std::string buildCashMismatchAlert(const CashMismatchAlert& cash, runtime::Millis now);
std::string buildExcessiveVoidsAlert(const ExcessiveVoidsAlert& voids, runtime::Millis now);
std::string buildNoSalesWindowAlert(const NoSalesWindowAlert& window, runtime::Millis now);
// The short form sent at the end of a service: always French, absent figures count as 0.
std::string buildDailySummaryShort(std::optional<double> revenue, std::optional<double> orderCount,
                                   std::string_view currency, runtime::Millis now);
std::string buildDailySummaryAlert(const DailySummaryAlert& day, runtime::Millis now);
std::string buildWeeklyBriefingAlert(const WeeklyBriefingAlert& week);
std::string buildHourlySummaryAlert(const HourlySummaryAlert& hour, runtime::Millis now);
std::string buildPredictiveAlert(const PredictiveAlert& projection, runtime::Millis now);
std::string buildRiskFlagAlert(const RiskFlagAlert& risk, runtime::Millis now);
std::string buildSmartRecommendationAlert(const SmartRecommendationAlert& recommendation,
                                          runtime::Millis now);
std::string buildSalesTeamReport(const SalesTeamReport& report);
std::string buildSyncFailureAlert(const SyncFailureAlert& failure, runtime::Millis now);

}  // namespace velmora::telegram
