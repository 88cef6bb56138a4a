/*
 * Defines the POS database layout, the upgrade step that brings an older file up to it, and the
 * records seeded after opening. upgradePosDatabase walks posStores() in order. A store missing
 * from the file is created with every listed index, while an existing store only gains the indexes
 * that addedIndexes() names for it and that it lacks. The seeds run outside the upgrade, each in
 * its own read-write transaction, and skip their work when their records already exist. The build
 * must define VELMORA_INITIAL_ADMIN_PIN, or this file does not compile.
 */
#include "terminal/data/pos_schema.hpp"

#include <set>

#include "terminal/data/records.hpp"
#include "terminal/runtime/console.hpp"

#ifndef VELMORA_INITIAL_ADMIN_PIN
#error "VELMORA_INITIAL_ADMIN_PIN must be set by the build"
#endif

namespace velmora::data {
namespace {

// Builds a single-field index, which is non-unique unless asked otherwise.
IndexSpec idx(const char* name, const char* field, bool unique = false) {
  return IndexSpec{name, {field}, unique};
}

// Indexes that versions after the first added to stores that already existed; an existing store
// gains those it lacks. Other indexes of existing stores are never re-checked.
const std::vector<std::pair<std::string, std::set<std::string>>>& addedIndexes() {
  // The upgrade takes each index's spec from posStores(). A name listed here with no matching spec
  // in that store is never created.
  static const std::vector<std::pair<std::string, std::set<std::string>>> added = {
      {"orders", {"by-session", "by-shift", "by-cashier", "by-paid-at"}},
      {"sessions", {"by-user-status", "by-last-activity"}},
      {"auditLogs", {"by-ts", "by-actor", "by-action", "by-entity", "by-severity"}},
  };
  return added;
}

void seedAdministrator(ObjectDatabase& db, const runtime::Clock& clock, const std::string& pin) {
  auto tx = db.transaction({"users"}, TxMode::ReadWrite);
  auto users = tx.store("users");
  // An existing admin-1 is left as it is, even when its PIN differs. Returning without commit
  // rolls back a transaction that only read.
  if (users.get("admin-1")) return;
  User admin;
  admin.id = "admin-1";
  admin.name = "Admin";
  admin.pin = pin;
  admin.role = "admin";
  admin.active = true;
  admin.createdAt = Moment{clock.nowMs()};
  // The unique by-pin index makes this put throw ConstraintError when another user already holds
  // the PIN. The transaction is then destroyed uncommitted.
  users.put(Json(admin));
  tx.commit();
  runtime::consoleInfo("Default admin user created");
}

void seedTables(ObjectDatabase& db) {
  auto tx = db.transaction({"tables"}, TxMode::ReadWrite);
  auto tables = tx.store("tables");
  // A store holding any table at all is left alone; a partial set is not completed.
  if (tables.count() > 0) return;
  for (int n = 1; n <= 12; ++n) {
    Table table;
    table.id = "table-" + std::to_string(n);
    table.number = n;
    table.name = "Table " + std::to_string(n);
    // For example, table 3 seats 2, table 7 seats 4 and table 10 seats 6. Tables 1–6 are in Main
    // and 7–12 are on Terrace.
    table.capacity = n <= 4 ? 2 : n <= 8 ? 4 : 6;
    table.status = "available";
    table.section = n <= 6 ? "Main" : "Terrace";
    tables.put(Json(table));
  }
  tx.commit();
  runtime::consoleInfo("Default tables created (12 tables)");
}

}  // namespace

const std::vector<StoreSchema>& posStores() {
  // Every name here becomes an SQL identifier and must pass isValidName. by-user-status is
  // compound, so its keys are [userId, status] arrays. The unique indexes stop two users from
  // sharing a PIN and two tables from sharing a number.
  static const std::vector<StoreSchema> stores = {
      {"users", {idx("by-pin", "pin", true)}},
      {"products", {idx("by-category", "categoryId")}},
      {"categories", {}},
      {"orders",
       {idx("by-status", "status"), idx("by-date", "createdAt"), idx("by-session", "sessionId"),
        idx("by-shift", "shiftId"), idx("by-cashier", "cashierUserId"),
        idx("by-paid-at", "paidAt")}},
      {"printers", {}},
      {"settings", {}},
      {"sessions",
       {idx("by-status", "status"), idx("by-user", "userId"), idx("by-date", "startTime"),
        IndexSpec{"by-user-status", {"userId", "status"}, false},
        idx("by-last-activity", "lastActivityAt")}},
      {"expenses",
       {idx("by-session", "sessionId"), idx("by-category", "category"),
        idx("by-date", "createdAt")}},
      {"notifications",
       {idx("by-type", "type"), idx("by-read", "read"), idx("by-date", "createdAt")}},
      {"tables", {idx("by-status", "status"), idx("by-number", "number", true)}},
      {"stockAdjustments", {idx("by-product", "productId"), idx("by-date", "createdAt")}},
      {"auditLogs",
       {idx("by-ts", "ts"), idx("by-actor", "actorUserId"), idx("by-action", "actionType"),
        idx("by-entity", "entityId"), idx("by-severity", "severity")}},
      {"invoices",
       {idx("by-status", "status"), idx("by-client", "clientName"), idx("by-date", "createdAt"),
        idx("by-type", "type")}},
  };
  return stores;
}

void upgradePosDatabase(Transaction& tx, int /*oldVersion*/, int /*newVersion*/) {
  for (const auto& schema : posStores()) {
    // For example, a file that has orders but no invoices gets invoices created with all four of
    // its indexes, while orders only gains missing ones such as by-paid-at.
    if (!tx.hasStore(schema.name)) {
      auto store = tx.createStore(schema.name);
      for (const auto& index : schema.indexes) store.createIndex(index);
      // A store that was just created already has every index, so the added-index pass is skipped.
      continue;
    }
    // Existing stores with no entry here are not touched, even when they lack an index listed in
    // posStores().
    for (const auto& [storeName, added] : addedIndexes()) {
      if (storeName != schema.name) continue;
      auto store = tx.store(schema.name);
      for (const auto& index : schema.indexes) {
        if (added.contains(index.name) && !store.hasIndex(index.name)) store.createIndex(index);
      }
    }
  }
}

std::string initialAdminPin() {
  // The PIN comes from the build setting.
  return VELMORA_INITIAL_ADMIN_PIN;
}

void seedPosDatabase(ObjectDatabase& db, const runtime::Clock& clock, const std::string& adminPin) {
  // The administrator is seeded first; if that throws, the tables are not seeded.
  seedAdministrator(db, clock, adminPin);
  seedTables(db);
}

}  // namespace velmora::data
