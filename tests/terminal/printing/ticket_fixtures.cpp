/*
 * Builds the orders the printing tests share: a paid cash sale at a table, and a report order
 * whose items carry only text lines. The totals are set directly and match the items: 2 × 12 + 14
 * = 38, with 50 paid and 12 back. The sale's id embeds kPaidAtMs, and its paidAt and createdAt use
 * the fixture moments that the ticket code tests read back.
 */
#include "tests/terminal/printing/ticket_fixtures.hpp"

namespace velmora::testing {

data::Order paidCashOrderAtTable() {
  data::Order order;
  order.id = "order-1736937000000";
  order.orderNumber = "ORD-20250115-1130";
  data::OrderItem coffee;
  coffee.id = "prod-1-1";
  coffee.productId = "prod-1";
  coffee.productName = "Cafe noir";
  coffee.quantity = 2;
  coffee.unitPrice = 12;
  coffee.totalPrice = 24;
  data::OrderItem crepe;
  crepe.id = "prod-7-1";
  crepe.productId = "prod-7";
  crepe.productName = "Crêpe";
  crepe.quantity = 1;
  crepe.unitPrice = 14;
  crepe.totalPrice = 14;
  crepe.notes = "Nutella";
  order.items = {coffee, crepe};
  order.subtotal = 38;
  order.total = 38;
  order.status = "paid";
  order.tableNumber = 4;
  order.createdById = "user-2";
  order.createdByName = "Samir";
  order.createdByRole = "cashier";
  order.cashierUserId = "user-2";
  order.cashierName = "Samir";
  order.createdAt = data::Moment{kCreatedAtMs};
  order.paidAt = data::Moment{kPaidAtMs};
  order.paymentMethod = "cash";
  order.amountPaid = 50;
  order.change = 12;
  return order;
}

// Report items carry only productName, and createdAt is the paid moment.
data::Order reportOrder(const std::vector<std::string>& lines, std::string number) {
  data::Order order;
  order.id = "report-1";
  order.orderNumber = std::move(number);
  order.customerName = "Rapport de service";
  order.createdById = "admin-1";
  order.createdAt = data::Moment{kPaidAtMs};
  for (const std::string& line : lines) {
    data::OrderItem item;
    item.productName = line;
    order.items.push_back(item);
  }
  return order;
}

}  // namespace velmora::testing
