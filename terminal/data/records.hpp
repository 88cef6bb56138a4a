/*
 * Declares one struct for each stored record type, and each struct names its stored members once
 * in a static fields(self, f). That single list drives both directions. recordToJson starts from
 * `extra` and writes each named member over it. recordFromJson reads each named member by its JSON
 * type and sends every other member into `extra`. Nested records, such as ModifierGroup's options
 * and Order's items, are read and written through the to_json and from_json that
 * VELMORA_RECORD_JSON declares after each struct. A member's default is what it reads as when the
 * stored member is missing or has a type its reader does not accept.
 */
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "terminal/data/record_json.hpp"

// The records of the local database `velmora-pwa`, one struct per store. Field names are the
// stored names; a std::optional member that is empty is not written at all.
namespace velmora::data {

// --- users ---------------------------------------------------------------------------------------

struct User {
  std::string id;
  std::string name;
  // A PIN stored as a JSON number still reads as text through readText: a stored 1234 gives
  // "1234", and a stored 123 gives "123", not "0123".
  std::string pin;   // four decimal digits, unique across users
  std::string role;  // admin, manager, cashier, waiter
  // Written as true unless explicitly false; a stored record without it reads as true.
  bool active = true;
  // Read from ISO text or from an epoch-milliseconds number, and written back as ISO text. A
  // stored null reads as empty, and an empty value removes the member on write.
  std::optional<Moment> createdAt;
  // Holds, in key order, the stored members that no field names. recordToJson starts from this
  // object, so unknown members survive a read followed by a write.
  Json extra = Json::object();

  // Called with a const record when writing and with a mutable one when reading. The order of the
  // calls sets each member's position in readRecord's lookup, and each name is also the stored
  // key, so renaming one changes what is stored.
  template <class Self, class F>
  static void fields(Self& s, F&& f) {
    f("id", s.id);
    f("name", s.name);
    f("pin", s.pin);
    f("role", s.role);
    f("active", s.active);
    f("createdAt", s.createdAt);
  }
  // Compares every member, extra included, so two users that differ only in an unknown stored
  // member are unequal.
  bool operator==(const User&) const = default;
};
// Declares to_json and from_json in this namespace, where nlohmann::json finds them by ADL; `Json
// j = user;` and `j.get<User>()` go through them.
VELMORA_RECORD_JSON(User)

// --- products and categories ---------------------------------------------------------------------

struct ModifierOption {
  std::string id;
  std::string name;
  // Any JSON number is accepted, integer or fraction. A text value such as "1.50" is not accepted
  // and leaves 0.
  double priceDelta = 0;
  // When empty, it is not written. A stored null reads as empty, so a null turns into an absent
  // member after a round trip.
  std::optional<std::string> linkedProductId;
  std::optional<std::string> image;
  Json extra = Json::object();

  template <class Self, class F>
  static void fields(Self& s, F&& f) {
    f("id", s.id);
    f("name", s.name);
    f("priceDelta", s.priceDelta);
    f("linkedProductId", s.linkedProductId);
    f("image", s.image);
  }
  bool operator==(const ModifierOption&) const = default;
};
// ModifierGroup's options are read element by element through this from_json, which readValue
// reaches with v.get<T>().
VELMORA_RECORD_JSON(ModifierOption)

struct ModifierGroup {
  std::string id;
  std::string name;
  // Only a JSON boolean counts; a missing or non-boolean value reads as false.
  bool required = false;
  bool multiSelect = false;
  // An element that is not an object is dropped, so [{...}, 5] reads as one option. A stored
  // member that is not an array leaves the list empty.
  std::vector<ModifierOption> options;
  Json extra = Json::object();

  template <class Self, class F>
  static void fields(Self& s, F&& f) {
    f("id", s.id);
    f("name", s.name);
    f("required", s.required);
    f("multiSelect", s.multiSelect);
    f("options", s.options);
  }
  bool operator==(const ModifierGroup&) const = default;
};
VELMORA_RECORD_JSON(ModifierGroup)

struct ComboOption {
  std::string id;
  std::string name;
  double priceDelta = 0;
  std::optional<std::string> linkedProductId;
  Json extra = Json::object();

  template <class Self, class F>
  static void fields(Self& s, F&& f) {
    f("id", s.id);
    f("name", s.name);
    f("priceDelta", s.priceDelta);
    f("linkedProductId", s.linkedProductId);
  }
  bool operator==(const ComboOption&) const = default;
};
VELMORA_RECORD_JSON(ComboOption)

struct ComboSlot {
  std::string id;
  std::string name;
  bool required = false;
  // Read like ModifierGroup's options, so elements that are not objects are skipped.
  std::vector<ComboOption> options;
  Json extra = Json::object();

  template <class Self, class F>
  static void fields(Self& s, F&& f) {
    f("id", s.id);
    f("name", s.name);
    f("required", s.required);
    f("options", s.options);
  }
  bool operator==(const ComboSlot&) const = default;
};
VELMORA_RECORD_JSON(ComboSlot)

struct Product {
  std::string id;
  std::string name;
  // A stored integer such as 12 reads as 12.0 through readNumber.
  double price = 0;
  std::string categoryId;
  std::optional<std::string> categoryName;
  std::optional<std::string> image;
  // picture() falls back to this only when `image` is absent or stored as null. An `image` stored
  // as an empty string still wins.
  std::optional<std::string> imageUrl;  // read as a second source of the picture
  // Only a JSON true sets it, so a product stored with 1 or "true" reads as false and is not
  // offered.
  bool available = false;               // only products whose `available` is true are offered
  // Tracked when a number >= 0; absent (demo seed) or -1 (tracking off) means untracked.
  std::optional<double> stockQuantity;
  std::optional<double> lowStockThreshold;
  // An empty optional is not written, while a present empty vector is written as []. Reading []
  // gives a present empty vector, so the two cases stay distinct.
  std::optional<std::vector<ModifierGroup>> modifierGroups;
  std::optional<std::vector<ComboSlot>> comboSlots;
  std::optional<Moment> createdAt;
  Json extra = Json::object();

  // For example, 5 and 0 count as tracked, while -1, -0.5 and an absent value do not.
  bool stockTracked() const { return stockQuantity && *stockQuantity >= 0; }
  // The picture, from `image` or else `imageUrl`.
  std::optional<std::string> picture() const { return image ? image : imageUrl; }

  template <class Self, class F>
  static void fields(Self& s, F&& f) {
    f("id", s.id);
    f("name", s.name);
    f("price", s.price);
    f("categoryId", s.categoryId);
    f("categoryName", s.categoryName);
    f("image", s.image);
    f("imageUrl", s.imageUrl);
    f("available", s.available);
    f("stockQuantity", s.stockQuantity);
    f("lowStockThreshold", s.lowStockThreshold);
    f("modifierGroups", s.modifierGroups);
    f("comboSlots", s.comboSlots);
    f("createdAt", s.createdAt);
  }
  bool operator==(const Product&) const = default;
};
VELMORA_RECORD_JSON(Product)

struct Category {
  std::string id;
  std::string name;
  // Read through a double and cast, so a stored 2.7 reads as 2, and a text "2" leaves 0.
  int order = 0;  // 1-based position
  std::string color;
  std::string icon;  // coffee, ice, cake, snack, package, tag
  Json extra = Json::object();

  template <class Self, class F>
  static void fields(Self& s, F&& f) {
    f("id", s.id);
    f("name", s.name);
    f("order", s.order);
    f("color", s.color);
    f("icon", s.icon);
  }
  bool operator==(const Category&) const = default;
};
VELMORA_RECORD_JSON(Category)

// --- orders --------------------------------------------------------------------------------------

struct ModifierSelection {
  std::string groupId;
  std::string groupName;
  // optionIds and optionNames are read as separate arrays. An element that is neither text nor a
  // number is dropped from its own array only, so the two arrays can end up with different
  // lengths.
  std::vector<std::string> optionIds;
  std::vector<std::string> optionNames;
  double priceDelta = 0;
  Json extra = Json::object();

  template <class Self, class F>
  static void fields(Self& s, F&& f) {
    f("groupId", s.groupId);
    f("groupName", s.groupName);
    f("optionIds", s.optionIds);
    f("optionNames", s.optionNames);
    f("priceDelta", s.priceDelta);
  }
  bool operator==(const ModifierSelection&) const = default;
};
VELMORA_RECORD_JSON(ModifierSelection)

struct ComboSelection {
  std::string slotId;
  std::string slotName;
  std::string optionId;
  std::string optionName;
  std::optional<std::string> linkedProductId;
  Json extra = Json::object();

  template <class Self, class F>
  static void fields(Self& s, F&& f) {
    f("slotId", s.slotId);
    f("slotName", s.slotName);
    f("optionId", s.optionId);
    f("optionName", s.optionName);
    f("linkedProductId", s.linkedProductId);
  }
  bool operator==(const ComboSelection&) const = default;
};
VELMORA_RECORD_JSON(ComboSelection)

struct OrderItem {
  std::string id;  // the cart line id
  std::string productId;
  std::string productName;
  // Defaults to 1 when missing; a stored 2.5 is truncated to 2.
  int quantity = 1;
  double unitPrice = 0;
  double totalPrice = 0;  // unitPrice × quantity
  std::optional<std::string> notes;
  std::optional<std::vector<ModifierSelection>> modifierSelections;
  std::optional<std::vector<ComboSelection>> comboSelections;
  Json extra = Json::object();

  template <class Self, class F>
  static void fields(Self& s, F&& f) {
    f("id", s.id);
    f("productId", s.productId);
    f("productName", s.productName);
    f("quantity", s.quantity);
    f("unitPrice", s.unitPrice);
    f("totalPrice", s.totalPrice);
    f("notes", s.notes);
    f("modifierSelections", s.modifierSelections);
    f("comboSelections", s.comboSelections);
  }
  bool operator==(const OrderItem&) const = default;
};
VELMORA_RECORD_JSON(OrderItem)

struct Order {
  std::string id;
  // A number stored here reads as its text, so 42 becomes "42", and it is then written back as a
  // string.
  std::string orderNumber;
  // Each item is read through OrderItem's from_json; elements that are not objects are dropped.
  std::vector<OrderItem> items;
  double subtotal = 0;
  double serviceCharge = 0;
  double tax = 0;
  double discount = 0;
  double total = 0;
  std::string status;  // pending, paid (cancelled and voided are only read)
  // A fractional stored value is truncated, so 3.9 becomes 3; a null reads as empty.
  std::optional<int> tableNumber;
  std::optional<std::string> customerName;
  std::optional<std::string> createdById;
  std::optional<std::string> createdByName;
  std::optional<std::string> createdByRole;
  // Both hold the cash session's id and are kept equal by the order save rule.
  std::optional<std::string> sessionId;
  std::optional<std::string> shiftId;
  std::optional<std::string> cashierUserId;
  std::optional<std::string> cashierName;
  std::optional<Moment> createdAt;
  // Set when paid.
  std::optional<std::string> paymentMethod;  // cash, card
  std::optional<double> amountPaid;
  std::optional<double> change;
  // Accepts ISO text or epoch milliseconds; a value that parseMoment rejects leaves it empty.
  std::optional<Moment> paidAt;
  std::optional<double> orderTotalSnapshot;
  std::optional<std::string> deviceId;  // the short device id
  // Never written by the till; read by the Telegram builders when present.
  std::optional<double> tip;
  Json extra = Json::object();

  // These 26 calls must stay within kMaxRecordFields (64). knownFields throws std::logic_error on
  // the first read of any type that lists more.
  template <class Self, class F>
  static void fields(Self& s, F&& f) {
    f("id", s.id);
    f("orderNumber", s.orderNumber);
    f("items", s.items);
    f("subtotal", s.subtotal);
    f("serviceCharge", s.serviceCharge);
    f("tax", s.tax);
    f("discount", s.discount);
    f("total", s.total);
    f("status", s.status);
    f("tableNumber", s.tableNumber);
    f("customerName", s.customerName);
    f("createdById", s.createdById);
    f("createdByName", s.createdByName);
    f("createdByRole", s.createdByRole);
    f("sessionId", s.sessionId);
    f("shiftId", s.shiftId);
    f("cashierUserId", s.cashierUserId);
    f("cashierName", s.cashierName);
    f("createdAt", s.createdAt);
    f("paymentMethod", s.paymentMethod);
    f("amountPaid", s.amountPaid);
    f("change", s.change);
    f("paidAt", s.paidAt);
    f("orderTotalSnapshot", s.orderTotalSnapshot);
    f("deviceId", s.deviceId);
    f("tip", s.tip);
  }
  bool operator==(const Order&) const = default;
};
VELMORA_RECORD_JSON(Order)

// --- cash sessions and expenses ------------------------------------------------------------------

struct CashSession {
  std::string id;
  std::string userId;
  std::string userName;
  std::optional<std::string> deviceId;  // the full terminal device id
  double openingAmount = 0;
  double cashSales = 0;
  double cardSales = 0;
  double otherSales = 0;
  double totalSales = 0;
  double totalExpenses = 0;
  int orderCount = 0;
  std::string status;  // active, closed
  // Each of these moments is read and written on its own; nothing here keeps startTime and
  // openedAt equal.
  std::optional<Moment> startTime;
  std::optional<Moment> openedAt;
  std::optional<Moment> lastActivityAt;
  // Set when closed.
  std::optional<Moment> endTime;
  std::optional<Moment> closedAt;
  std::optional<double> closingAmount;
  std::optional<double> expectedCash;
  std::optional<std::string> closedByUserId;
  std::optional<std::string> closedReason;  // manual, logout, inactivity_timeout, day_change, other
  std::optional<std::string> notes;
  Json extra = Json::object();

  template <class Self, class F>
  static void fields(Self& s, F&& f) {
    f("id", s.id);
    f("userId", s.userId);
    f("userName", s.userName);
    f("deviceId", s.deviceId);
    f("openingAmount", s.openingAmount);
    f("cashSales", s.cashSales);
    f("cardSales", s.cardSales);
    f("otherSales", s.otherSales);
    f("totalSales", s.totalSales);
    f("totalExpenses", s.totalExpenses);
    f("orderCount", s.orderCount);
    f("status", s.status);
    f("startTime", s.startTime);
    f("openedAt", s.openedAt);
    f("lastActivityAt", s.lastActivityAt);
    f("endTime", s.endTime);
    f("closedAt", s.closedAt);
    f("closingAmount", s.closingAmount);
    f("expectedCash", s.expectedCash);
    f("closedByUserId", s.closedByUserId);
    f("closedReason", s.closedReason);
    f("notes", s.notes);
  }
  bool operator==(const CashSession&) const = default;
};
VELMORA_RECORD_JSON(CashSession)

struct Expense {
  std::string id;
  std::string sessionId;
  std::optional<std::string> category;  // readers use "other" when missing
  // A missing or non-numeric amount reads as 0.
  double amount = 0;
  std::optional<std::string> description;
  std::optional<Moment> createdAt;
  Json extra = Json::object();

  // Gives "other" only when category is absent; a stored empty string is returned as it is.
  std::string categoryOrOther() const { return category.value_or("other"); }

  template <class Self, class F>
  static void fields(Self& s, F&& f) {
    f("id", s.id);
    f("sessionId", s.sessionId);
    f("category", s.category);
    f("amount", s.amount);
    f("description", s.description);
    f("createdAt", s.createdAt);
  }
  bool operator==(const Expense&) const = default;
};
VELMORA_RECORD_JSON(Expense)

// --- notifications, tables, stock ----------------------------------------------------------------

struct Notification {
  std::string id;
  std::string type;      // low_stock, expense_limit, session_deviation, order_ready, system, info
  std::string priority;  // low, medium, high, critical
  std::string title;
  std::string message;
  // Any JSON value except null is kept as it is. A stored null reads as empty and is then not
  // written, so a round trip drops it.
  std::optional<Json> data;  // for low stock: productId, productName, quantity
  // read, dismissed and soundPlayed read as false unless they are stored as JSON booleans.
  bool read = false;
  bool dismissed = false;
  bool soundPlayed = false;
  std::optional<Moment> createdAt;
  Json extra = Json::object();

  template <class Self, class F>
  static void fields(Self& s, F&& f) {
    f("id", s.id);
    f("type", s.type);
    f("priority", s.priority);
    f("title", s.title);
    f("message", s.message);
    f("data", s.data);
    f("read", s.read);
    f("dismissed", s.dismissed);
    f("soundPlayed", s.soundPlayed);
    f("createdAt", s.createdAt);
  }
  bool operator==(const Notification&) const = default;
};
VELMORA_RECORD_JSON(Notification)

struct Table {
  std::string id;  // "table-" + number
  // Only JSON numbers are read into int members, so a stored text "5" leaves 0.
  int number = 0;  // unique
  std::string name;
  int capacity = 0;
  std::string status;  // available
  std::string section;
  Json extra = Json::object();

  template <class Self, class F>
  static void fields(Self& s, F&& f) {
    f("id", s.id);
    f("number", s.number);
    f("name", s.name);
    f("capacity", s.capacity);
    f("status", s.status);
    f("section", s.section);
  }
  bool operator==(const Table&) const = default;
};
VELMORA_RECORD_JSON(Table)

struct StockAdjustment {
  std::string id;
  std::string productId;
  std::string productName;
  double previousQuantity = 0;
  double newQuantity = 0;
  double adjustmentAmount = 0;  // signed
  std::string reason;           // sale, purchase
  std::optional<std::string> notes;
  // A stored record without userId, or with a value there that is neither text nor a number, reads
  // as "system" rather than as empty.
  std::string userId = "system";  // "system" when nobody is logged in
  std::optional<Moment> createdAt;
  Json extra = Json::object();

  template <class Self, class F>
  static void fields(Self& s, F&& f) {
    f("id", s.id);
    f("productId", s.productId);
    f("productName", s.productName);
    f("previousQuantity", s.previousQuantity);
    f("newQuantity", s.newQuantity);
    f("adjustmentAmount", s.adjustmentAmount);
    f("reason", s.reason);
    f("notes", s.notes);
    f("userId", s.userId);
    f("createdAt", s.createdAt);
  }
  bool operator==(const StockAdjustment&) const = default;
};
VELMORA_RECORD_JSON(StockAdjustment)

// --- audit, printers, invoices -------------------------------------------------------------------

struct AuditLog {
  std::string id;  // generateId("audit")
  // Not optional, so it is always written. A missing or unparseable stored value reads as moment 0
  // and is then written as the ISO text of that moment.
  Moment ts;
  std::optional<std::string> actorUserId;
  std::optional<std::string> actorRole;
  std::string actionType;
  std::optional<std::string> entityType;
  std::optional<std::string> entityId;
  // Any stored value is taken as it is, null included, because a Json member reads whatever is
  // there; only a missing member leaves the empty object.
  Json metadata = Json::object();
  // A missing or non-text severity reads as "info".
  std::string severity = "info";  // info, warn, critical
  Json extra = Json::object();

  template <class Self, class F>
  static void fields(Self& s, F&& f) {
    f("id", s.id);
    f("ts", s.ts);
    f("actorUserId", s.actorUserId);
    f("actorRole", s.actorRole);
    f("actionType", s.actionType);
    f("entityType", s.entityType);
    f("entityId", s.entityId);
    f("metadata", s.metadata);
    f("severity", s.severity);
  }
  bool operator==(const AuditLog&) const = default;
};
VELMORA_RECORD_JSON(AuditLog)

struct Printer {
  std::string id;
  std::string name;
  std::optional<std::string> type;
  std::optional<std::string> address;
  // A port stored as text, such as "9100", is not converted and leaves the member empty.
  std::optional<int> port;
  std::optional<std::string> characterSet;
  bool defaultPrinter = false;
  Json extra = Json::object();

  template <class Self, class F>
  static void fields(Self& s, F&& f) {
    f("id", s.id);
    f("name", s.name);
    f("type", s.type);
    f("address", s.address);
    f("port", s.port);
    f("characterSet", s.characterSet);
    f("defaultPrinter", s.defaultPrinter);
  }
  bool operator==(const Printer&) const = default;
};
VELMORA_RECORD_JSON(Printer)

struct Invoice {
  std::string id;
  std::string invoiceNumber;  // "F" + yy + mm + "-" + four digits
  std::string type;
  // A stored invoice without a status reads as "brouillon".
  std::string status = "brouillon";
  std::string clientName;
  std::optional<std::string> clientPhone;
  std::optional<std::string> clientAddress;
  // Like payments, this is kept as raw Json rather than typed records, so whatever is stored,
  // array or not, is read and written back unchanged.
  Json items = Json::array();
  double subtotal = 0;
  double taxRate = 0;
  double taxAmount = 0;
  double total = 0;
  double amountPaid = 0;
  double amountDue = 0;
  Json payments = Json::array();
  std::optional<std::string> note;
  std::optional<std::string> createdByUserId;
  std::optional<std::string> createdByName;
  std::optional<Moment> createdAt;
  std::optional<Moment> updatedAt;
  std::optional<Moment> dueDate;
  // Only a JSON true sets it.
  bool stockDeducted = false;
  Json extra = Json::object();

  template <class Self, class F>
  static void fields(Self& s, F&& f) {
    f("id", s.id);
    f("invoiceNumber", s.invoiceNumber);
    f("type", s.type);
    f("status", s.status);
    f("clientName", s.clientName);
    f("clientPhone", s.clientPhone);
    f("clientAddress", s.clientAddress);
    f("items", s.items);
    f("subtotal", s.subtotal);
    f("taxRate", s.taxRate);
    f("taxAmount", s.taxAmount);
    f("total", s.total);
    f("amountPaid", s.amountPaid);
    f("amountDue", s.amountDue);
    f("payments", s.payments);
    f("note", s.note);
    f("createdByUserId", s.createdByUserId);
    f("createdByName", s.createdByName);
    f("createdAt", s.createdAt);
    f("updatedAt", s.updatedAt);
    f("dueDate", s.dueDate);
    f("stockDeducted", s.stockDeducted);
  }
  bool operator==(const Invoice&) const = default;
};
VELMORA_RECORD_JSON(Invoice)

}  // namespace velmora::data
