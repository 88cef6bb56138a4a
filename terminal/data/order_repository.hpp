#pragma once

#include <optional>
#include <string>
#include <vector>

#include "terminal/data/local_database.hpp"
#include "terminal/data/records.hpp"

namespace velmora::data {

// orderDB: sales, paid or held (store `orders`).
class OrderRepository {
 public:
  explicit OrderRepository(LocalDatabase& db) : db_(db) {}

  std::optional<Order> getById(const std::string& id);
  std::vector<Order> getByStatus(const std::string& status);
  // Orders of a cash session: by `sessionId` (getBySession) or `shiftId` (getByShift), through
  // the index of that name, else the other one, else a scan matching either field.
  std::vector<Order> getBySession(const std::string& sessionId);
  std::vector<Order> getByShift(const std::string& shiftId);
  // Orders credited to the user (`cashierUserId`; a scan also matches `createdById`).
  std::vector<Order> getByCashier(const std::string& userId);
  // Paid orders whose `paidAt` lies between the two moments, both included, in `paidAt` order.
  std::vector<Order> getPaidBetween(runtime::Millis from, runtime::Millis to);
  std::vector<Order> getAll();
  // Orders created at or after local midnight of today.
  std::vector<Order> getTodayOrders();
  std::vector<Order> getPendingOrders() { return getByStatus("pending"); }
  // save, create and update apply the order save rule against the stored record and return what
  // was written.
  Order save(const Order& order);
  Order create(const Order& order) { return save(order); }
  Order update(const Order& order) { return save(order); }
  void remove(const std::string& id);

 private:
  std::vector<Order> bySessionField(const std::string& id, const char* index,
                                    const char* otherIndex);

  LocalDatabase& db_;
};

}  // namespace velmora::data
