/*
 * Builds every repository over one LocalDatabase reference and keeps them together as members,
 * with copying and assignment deleted.
 */
#pragma once

#include "terminal/data/audit_log_repository.hpp"
#include "terminal/data/catalogue_repositories.hpp"
#include "terminal/data/local_database.hpp"
#include "terminal/data/notification_repository.hpp"
#include "terminal/data/order_repository.hpp"
#include "terminal/data/printer_invoice_repositories.hpp"
#include "terminal/data/session_repository.hpp"
#include "terminal/data/stock_adjustment_repository.hpp"
#include "terminal/data/user_repository.hpp"

namespace velmora::data {

// Every repository of velmora-pwa over one shared handle, under the names the rest of the
// terminal uses (`db.orderDB.getPaidBetween(...)`).
struct Repositories {
  // Members are initialised in declaration order, so orderDB is built before sessionDB receives it
  // and productDB before stockAdjustmentDB. Declaring a member below the one that takes it would
  // hand over an unconstructed repository.
  explicit Repositories(LocalDatabase& db)
      : userDB(db),
        productDB(db),
        categoryDB(db),
        orderDB(db),
        sessionDB(db, orderDB),
        notificationDB(db),
        stockAdjustmentDB(db, productDB),
        auditLogDB(db),
        printerDB(db),
        invoiceDB(db) {}
  Repositories(const Repositories&) = delete;
  Repositories& operator=(const Repositories&) = delete;

  UserRepository userDB;
  ProductRepository productDB;
  CategoryRepository categoryDB;
  OrderRepository orderDB;
  SessionRepository sessionDB;
  NotificationRepository notificationDB;
  StockAdjustmentRepository stockAdjustmentDB;
  AuditLogRepository auditLogDB;
  PrinterRepository printerDB;
  InvoiceRepository invoiceDB;
};

}  // namespace velmora::data
