/*
 * Reads and writes Order records in the `orders` store of the local database through the shared
 * repo helpers for single reads, index reads, moment ranges and scans. The session and shift
 * lookups use whichever of two indexes the opened file has, and fall back to a full scan when it
 * has neither. save reads the stored order and writes the normalized result in one read-write
 * transaction, so the save rule is applied against the record that the write replaces.
 */
#include "terminal/data/order_repository.hpp"

#include "terminal/data/repository_support.hpp"
#include "terminal/data/save_rules.hpp"
#include "terminal/data/typed_reads.hpp"
#include "terminal/runtime/moments.hpp"

namespace velmora::data {
namespace {

constexpr const char* kStore = "orders";

bool fieldIs(const Json& record, const char* field, const std::string& value) {
  return repo::textOf(record, field) == value;
}

}  // namespace

std::optional<Order> OrderRepository::getById(const std::string& id) {
  return repo::getRecord<Order>(db_, kStore, id);
}

std::vector<Order> OrderRepository::getByStatus(const std::string& status) {
  return repo::typed<Order>(
      repo::readIndexKey(db_, kStore, "by-status", status,
                         [&](const Json& r) { return fieldIs(r, "status", status); }));
}

std::vector<Order> OrderRepository::bySessionField(const std::string& id, const char* index,
                                                   const char* otherIndex) {
  auto& handle = db_.openDatabase();
  // The requested index is tried first, then the other one. For example, getByShift("s1") on a
  // file that has only by-session reads that index with the key "s1".
  for (const char* name : {index, otherIndex}) {
    if (handle.hasIndex(kStore, name)) {
      // The predicate accepts everything, so each record the index read returns is kept.
      return repo::typed<Order>(
          repo::readIndexKey(db_, kStore, name, id, [](const Json&) { return true; }));
    }
  }
  // Neither index exists, so every order is read and matched on either field, which finds orders
  // keyed by sessionId or by shiftId.
  return repo::typed<Order>(repo::scan(db_, kStore, [&](const Json& r) {
    return fieldIs(r, "sessionId", id) || fieldIs(r, "shiftId", id);
  }));
}

std::vector<Order> OrderRepository::getBySession(const std::string& sessionId) {
  return bySessionField(sessionId, "by-session", "by-shift");
}

std::vector<Order> OrderRepository::getByShift(const std::string& shiftId) {
  return bySessionField(shiftId, "by-shift", "by-session");
}

std::vector<Order> OrderRepository::getByCashier(const std::string& userId) {
  return repo::typed<Order>(
      repo::readIndexKey(db_, kStore, "by-cashier", userId, [&](const Json& r) {
        return fieldIs(r, "cashierUserId", userId) || fieldIs(r, "createdById", userId);
      }));
}

std::vector<Order> OrderRepository::getPaidBetween(runtime::Millis from, runtime::Millis to) {
  auto orders = repo::readMomentRangeAs<Order>(db_, kStore, "by-paid-at", "paidAt", from, to);
  // The by-paid-at read returns every order that has a paidAt in range, so orders with any status
  // other than "paid" are dropped here.
  std::erase_if(orders, [](const Order& o) { return o.status != "paid"; });
  return orders;
}

std::vector<Order> OrderRepository::getAll() {
  return repo::getAllRecords<Order>(db_, kStore);
}

std::vector<Order> OrderRepository::getTodayOrders() {
  const runtime::Millis midnight = runtime::startOfLocalDay(db_.now());
  // std::nullopt leaves the upper end open, so the range starts at local midnight of the database
  // clock's now.
  return repo::readMomentRangeAs<Order>(db_, kStore, "by-date", "createdAt", midnight,
                                        std::nullopt);
}

Order OrderRepository::save(const Order& order) {
  auto& handle = db_.openDatabase();
  // The read and the write share one transaction, so the save rule sees the record that put
  // replaces. If normalizing or the put throws, the uncommitted transaction is rolled back.
  auto tx = handle.transaction({kStore}, TxMode::ReadWrite);
  auto store = tx.store(kStore);
  std::optional<Order> stored;
  // For an id that is not stored yet, stored stays empty.
  if (auto record = store.get(order.id)) stored = record->get<Order>();
  Order next = normalizeOrderForSave(stored, order, db_.now());
  store.put(Json(next));
  tx.commit();
  return next;
}

void OrderRepository::remove(const std::string& id) {
  // This runs in a transaction of its own; removing a missing id does nothing.
  db_.openDatabase().remove(kStore, id);
}

}  // namespace velmora::data
