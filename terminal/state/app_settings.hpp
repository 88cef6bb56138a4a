#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "terminal/runtime/json.hpp"

namespace velmora::state {

// The terminal's one flat settings record. Member initialisers are the defaults
// (DEFAULT_APP_SETTINGS). Fields marked "carried" are stored and restored with the record but no
// rule reads them in this version.
//
// Adding a field: declare it here and list it in forEachSetting() below; the JSON readers,
// writers and the settings patch rules all go through that list.
struct AppSettings {
  // Shop and money.
  std::string shopName = "velmora";
  std::string shopAddress;
  std::string shopPhone;
  std::string currency = "DH";
  bool taxEnabled = false;
  double taxRate = 0;  // percent, on subtotal plus service charge
  bool serviceChargeEnabled = false;
  double serviceChargeRate = 0;  // percent, on the subtotal

  // Till behaviour.
  bool autoPrintReceipt = false;
  bool soundEnabled = true;
  int lowStockThreshold = 5;
  int maxPendingOrders = 10;  // 0 or less: no limit
  bool enableProductModifiers = false;
  bool enableComboProducts = false;
  bool enableTables = true;
  bool requireSessionForSales = false;
  int analyticsHighlightsLimit = 5;    // clamped where used: analyticsHighlightsCount()
  bool hapticEnabled = true;           // carried
  double expenseAlertLimit = 500;      // carried
  double dailyExpenseLimit = 2000;     // carried
  double cashDeviationThreshold = 50;  // carried
  std::vector<double> quickAmounts{5, 10, 20, 50, 100, 200};  // carried
  bool enableTips = false;                                    // carried
  std::vector<double> tipPercentages{5, 10, 15, 20};          // carried
  int orderTimeoutMinutes = 30;                               // carried

  // Display.
  std::string language = "fr";              // "fr" or "ar-MA"
  double uiFontScale = 1;                   // see effectiveFontScale()
  std::string productImageSize = "medium";  // "small", "medium", "large"
  double productGridColumns = 4;            // kept as given; see effectiveGridColumns()
  bool fullscreenHeaderHidden = false;

  // Printing.
  bool windowsUseDefaultPrinter = true;
  std::optional<std::string> windowsSelectedPrinter;
  std::string windowsReceiptWidthMode = "auto";  // "auto", "58", "80"
  bool windowsSilentMode = true;
  Json defaultPrinter = nullptr;  // carried

  // Ticket layout.
  std::string receiptCity;
  std::string receiptTaxId;
  std::string receiptFooterMessage = "Merci de votre visite!";
  std::string receiptFooterMessageArabic;
  std::string receiptWifiPassword;
  bool receiptShowWifi = false;
  bool receiptEnableDualPrint = false;
  bool receiptDifferentKitchenReceipt = true;
  int receiptPaperWidth = 80;                  // 58 or 80
  std::string receiptSeparatorStyle = "dash";  // "dash", "equal", "dot"
  bool receiptShowTaxId = false;
  bool receiptShowOrderNumber = true;
  bool receiptShowTableNumber = true;
  bool receiptShowWaiterName = true;
  bool receiptShowDateTime = true;
  bool receiptShowPaymentDetails = true;
  bool receiptShowSubtotal = true;
  bool receiptShowTotal = true;
  bool receiptShowFooter = true;
  bool receiptBoldTotal = true;
  bool receiptCenterHeader = true;
  bool receiptAutoCut = true;
  std::string receiptTemplateMode = "standard";     // "standard", "compact", "large"
  std::string receiptCheckoutTemplate = "client";   // "client", "kitchen", "compact"
  std::string receiptReportTemplate = "resume";     // "resume", "compact"
  std::string receiptClientTemplate = "classique";  // "classique", "compact", "promo"
  bool receiptKitchenShowPrices = false;
  bool receiptClientShowLogo = true;
  bool receiptKitchenShowLogo = false;
  bool receiptShowLogo = true;
  std::string receiptLogoPosition = "top";  // "top", "middle", "bottom"
  std::string receiptLogoSize = "normal";   // "small", "normal", "large", "xlarge"
  bool receiptShowBusinessName = true;
  bool receiptShowBusinessPhone = true;
  bool receiptShowBusinessAddress = true;
  bool receiptShowCashierName = true;
  bool receiptShowOrderId = true;
  bool receiptShowShortCode = false;
  bool receiptShowReportPeriod = true;
  bool receiptShowQrClient = false;
  bool receiptShowQrKitchen = true;
  bool receiptShowQrManager = true;
  std::string receiptFooterNote;
  std::string receiptLogoUrl;

  // Telegram: connection. The token is a credential: never logged, never in velmora-store.
  bool telegramEnabled = false;
  std::string telegramBotToken;
  std::string telegramChatId;

  // Telegram: alert switches.
  bool telegramAlertNewOrder = true;
  bool telegramAlertVoidCancel = true;
  bool telegramAlertNoSaleOpen = true;
  bool telegramAlertLargeDiscount = true;
  bool telegramAlertLowStock = true;
  bool telegramAlertPrinterFailure = true;
  bool telegramAlertSyncFailure = false;
  bool telegramAlertShiftAnomaly = false;
  bool telegramAlertShiftClose = false;
  bool telegramAlertLateShiftClose = false;
  bool telegramAlertCashMismatch = true;
  bool telegramAlertExcessiveVoids = false;
  bool telegramAlertNoSalesWindow = false;
  bool telegramAlertDailySummary = true;
  bool telegramAlertWeeklyBriefing = false;
  bool telegramAlertMonthlyBriefing = false;
  bool telegramAlertHourlySummary = false;
  bool telegramAlertSmartRecommendations = false;
  bool telegramAlertPredictive = false;
  bool telegramAlertRiskFlags = false;
  bool telegramAlertBranchComparison = false;
  bool telegramAlertChecklist = false;

  // Telegram: content.
  bool telegramIncludeItemDetails = true;
  bool telegramIncludeCashierName = true;
  std::string telegramMessageLanguage = "fr";   // "fr" or "darija"
  std::string telegramMediaMode = "text_only";  // "text_only", "text_charts", "full_media"
  bool telegramAllowAnalyticsReports = false;

  // Telegram: schedule and quiet hours.
  std::string telegramOpeningChecklistTime = "08:30";
  bool telegramQuietHoursEnabled = false;
  std::string telegramQuietHoursStart = "22:00";
  std::string telegramQuietHoursEnd = "08:00";
  bool telegramDigestMode = false;

  // Telegram: carried.
  std::string telegramShopName;
  std::string telegramMessageStyle = "detailed";
  bool telegramShowEmojis = true;
  double telegramLargeDiscountThreshold = 15;
  double telegramDailyRevenueTarget = 0;
  int telegramLateShiftCloseHours = 12;
  int telegramNoSalesWindowMinutes = 60;
  int telegramExcessiveVoidsThreshold = 5;
  double telegramCashDeviationThreshold = 50;
  std::string telegramDailyBriefingTime = "08:00";
  std::string telegramClosingChecklistTime = "22:00";
  int telegramPredictiveAlertHour = 17;
  std::string telegramBranchName;

  bool operator==(const AppSettings&) const = default;
};

inline const AppSettings DEFAULT_APP_SETTINGS{};

// Calls f(name, member) for every field, in the record's order. Works on const and non-const
// records alike; the single list every reader and writer of the record uses.
template <class Settings, class F>
void forEachSetting(Settings& s, F&& f) {
  f("shopName", s.shopName);
  f("shopAddress", s.shopAddress);
  f("shopPhone", s.shopPhone);
  f("currency", s.currency);
  f("taxEnabled", s.taxEnabled);
  f("taxRate", s.taxRate);
  f("serviceChargeEnabled", s.serviceChargeEnabled);
  f("serviceChargeRate", s.serviceChargeRate);
  f("autoPrintReceipt", s.autoPrintReceipt);
  f("soundEnabled", s.soundEnabled);
  f("lowStockThreshold", s.lowStockThreshold);
  f("maxPendingOrders", s.maxPendingOrders);
  f("enableProductModifiers", s.enableProductModifiers);
  f("enableComboProducts", s.enableComboProducts);
  f("enableTables", s.enableTables);
  f("requireSessionForSales", s.requireSessionForSales);
  f("analyticsHighlightsLimit", s.analyticsHighlightsLimit);
  f("hapticEnabled", s.hapticEnabled);
  f("expenseAlertLimit", s.expenseAlertLimit);
  f("dailyExpenseLimit", s.dailyExpenseLimit);
  f("cashDeviationThreshold", s.cashDeviationThreshold);
  f("quickAmounts", s.quickAmounts);
  f("enableTips", s.enableTips);
  f("tipPercentages", s.tipPercentages);
  f("orderTimeoutMinutes", s.orderTimeoutMinutes);
  f("language", s.language);
  f("uiFontScale", s.uiFontScale);
  f("productImageSize", s.productImageSize);
  f("productGridColumns", s.productGridColumns);
  f("fullscreenHeaderHidden", s.fullscreenHeaderHidden);
  f("windowsUseDefaultPrinter", s.windowsUseDefaultPrinter);
  f("windowsSelectedPrinter", s.windowsSelectedPrinter);
  f("windowsReceiptWidthMode", s.windowsReceiptWidthMode);
  f("windowsSilentMode", s.windowsSilentMode);
  f("defaultPrinter", s.defaultPrinter);
  f("receiptCity", s.receiptCity);
  f("receiptTaxId", s.receiptTaxId);
  f("receiptFooterMessage", s.receiptFooterMessage);
  f("receiptFooterMessageArabic", s.receiptFooterMessageArabic);
  f("receiptWifiPassword", s.receiptWifiPassword);
  f("receiptShowWifi", s.receiptShowWifi);
  f("receiptEnableDualPrint", s.receiptEnableDualPrint);
  f("receiptDifferentKitchenReceipt", s.receiptDifferentKitchenReceipt);
  f("receiptPaperWidth", s.receiptPaperWidth);
  f("receiptSeparatorStyle", s.receiptSeparatorStyle);
  f("receiptShowTaxId", s.receiptShowTaxId);
  f("receiptShowOrderNumber", s.receiptShowOrderNumber);
  f("receiptShowTableNumber", s.receiptShowTableNumber);
  f("receiptShowWaiterName", s.receiptShowWaiterName);
  f("receiptShowDateTime", s.receiptShowDateTime);
  f("receiptShowPaymentDetails", s.receiptShowPaymentDetails);
  f("receiptShowSubtotal", s.receiptShowSubtotal);
  f("receiptShowTotal", s.receiptShowTotal);
  f("receiptShowFooter", s.receiptShowFooter);
  f("receiptBoldTotal", s.receiptBoldTotal);
  f("receiptCenterHeader", s.receiptCenterHeader);
  f("receiptAutoCut", s.receiptAutoCut);
  f("receiptTemplateMode", s.receiptTemplateMode);
  f("receiptCheckoutTemplate", s.receiptCheckoutTemplate);
  f("receiptReportTemplate", s.receiptReportTemplate);
  f("receiptClientTemplate", s.receiptClientTemplate);
  f("receiptKitchenShowPrices", s.receiptKitchenShowPrices);
  f("receiptClientShowLogo", s.receiptClientShowLogo);
  f("receiptKitchenShowLogo", s.receiptKitchenShowLogo);
  f("receiptShowLogo", s.receiptShowLogo);
  f("receiptLogoPosition", s.receiptLogoPosition);
  f("receiptLogoSize", s.receiptLogoSize);
  f("receiptShowBusinessName", s.receiptShowBusinessName);
  f("receiptShowBusinessPhone", s.receiptShowBusinessPhone);
  f("receiptShowBusinessAddress", s.receiptShowBusinessAddress);
  f("receiptShowCashierName", s.receiptShowCashierName);
  f("receiptShowOrderId", s.receiptShowOrderId);
  f("receiptShowShortCode", s.receiptShowShortCode);
  f("receiptShowReportPeriod", s.receiptShowReportPeriod);
  f("receiptShowQrClient", s.receiptShowQrClient);
  f("receiptShowQrKitchen", s.receiptShowQrKitchen);
  f("receiptShowQrManager", s.receiptShowQrManager);
  f("receiptFooterNote", s.receiptFooterNote);
  f("receiptLogoUrl", s.receiptLogoUrl);
  f("telegramEnabled", s.telegramEnabled);
  f("telegramBotToken", s.telegramBotToken);
  f("telegramChatId", s.telegramChatId);
  f("telegramAlertNewOrder", s.telegramAlertNewOrder);
  f("telegramAlertVoidCancel", s.telegramAlertVoidCancel);
  f("telegramAlertNoSaleOpen", s.telegramAlertNoSaleOpen);
  f("telegramAlertLargeDiscount", s.telegramAlertLargeDiscount);
  f("telegramAlertLowStock", s.telegramAlertLowStock);
  f("telegramAlertPrinterFailure", s.telegramAlertPrinterFailure);
  f("telegramAlertSyncFailure", s.telegramAlertSyncFailure);
  f("telegramAlertShiftAnomaly", s.telegramAlertShiftAnomaly);
  f("telegramAlertShiftClose", s.telegramAlertShiftClose);
  f("telegramAlertLateShiftClose", s.telegramAlertLateShiftClose);
  f("telegramAlertCashMismatch", s.telegramAlertCashMismatch);
  f("telegramAlertExcessiveVoids", s.telegramAlertExcessiveVoids);
  f("telegramAlertNoSalesWindow", s.telegramAlertNoSalesWindow);
  f("telegramAlertDailySummary", s.telegramAlertDailySummary);
  f("telegramAlertWeeklyBriefing", s.telegramAlertWeeklyBriefing);
  f("telegramAlertMonthlyBriefing", s.telegramAlertMonthlyBriefing);
  f("telegramAlertHourlySummary", s.telegramAlertHourlySummary);
  f("telegramAlertSmartRecommendations", s.telegramAlertSmartRecommendations);
  f("telegramAlertPredictive", s.telegramAlertPredictive);
  f("telegramAlertRiskFlags", s.telegramAlertRiskFlags);
  f("telegramAlertBranchComparison", s.telegramAlertBranchComparison);
  f("telegramAlertChecklist", s.telegramAlertChecklist);
  f("telegramIncludeItemDetails", s.telegramIncludeItemDetails);
  f("telegramIncludeCashierName", s.telegramIncludeCashierName);
  f("telegramMessageLanguage", s.telegramMessageLanguage);
  f("telegramMediaMode", s.telegramMediaMode);
  f("telegramAllowAnalyticsReports", s.telegramAllowAnalyticsReports);
  f("telegramOpeningChecklistTime", s.telegramOpeningChecklistTime);
  f("telegramQuietHoursEnabled", s.telegramQuietHoursEnabled);
  f("telegramQuietHoursStart", s.telegramQuietHoursStart);
  f("telegramQuietHoursEnd", s.telegramQuietHoursEnd);
  f("telegramDigestMode", s.telegramDigestMode);
  f("telegramShopName", s.telegramShopName);
  f("telegramMessageStyle", s.telegramMessageStyle);
  f("telegramShowEmojis", s.telegramShowEmojis);
  f("telegramLargeDiscountThreshold", s.telegramLargeDiscountThreshold);
  f("telegramDailyRevenueTarget", s.telegramDailyRevenueTarget);
  f("telegramLateShiftCloseHours", s.telegramLateShiftCloseHours);
  f("telegramNoSalesWindowMinutes", s.telegramNoSalesWindowMinutes);
  f("telegramExcessiveVoidsThreshold", s.telegramExcessiveVoidsThreshold);
  f("telegramCashDeviationThreshold", s.telegramCashDeviationThreshold);
  f("telegramDailyBriefingTime", s.telegramDailyBriefingTime);
  f("telegramClosingChecklistTime", s.telegramClosingChecklistTime);
  f("telegramPredictiveAlertHour", s.telegramPredictiveAlertHour);
  f("telegramBranchName", s.telegramBranchName);
}

// The name of the one credential among the settings.
inline constexpr std::string_view kBotTokenSetting = "telegramBotToken";

// Every field as a JSON member.
Json toJson(const AppSettings& settings);
// The same without the bot token: the form kept in velmora-store and shown to screens.
Json toJsonWithoutSecrets(const AppSettings& settings);

// Lays the members of `patch` over `settings`, field by field. A member whose value has the
// wrong type for its field (text for a boolean, 5.5 for an integer, ...) and a member that is no
// setting are ignored; a patch that is not an object changes nothing. Returns the names of the
// fields that were taken, in record order (whether or not the value differs).
std::vector<std::string> layOver(AppSettings& settings, const Json& patch);

// DEFAULT_APP_SETTINGS with the stored object laid over it.
AppSettings appSettingsFromJson(const Json& stored);

// The names of the fields whose values differ between a and b, in record order.
std::vector<std::string> changedSettings(const AppSettings& a, const AppSettings& b);

bool isSettingName(std::string_view name);

// Effective values of the fields that are read through a rule.
double effectiveFontScale(double uiFontScale);        // 0.9, 1, 1.1 or 1.2; anything else 1
int effectiveGridColumns(double productGridColumns);  // rounded, clamped to 3 … 6
double productImageFactor(std::string_view productImageSize);  // 0.88, 1, 1.14
int analyticsHighlightsCount(int analyticsHighlightsLimit);    // clamped to 3 … 12
// The page's language attribute: "ar" for "ar-MA", else "fr".
std::string pageLanguage(std::string_view language);

}  // namespace velmora::state
