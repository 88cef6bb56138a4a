#pragma once

#include <optional>
#include <string>
#include <vector>

#include "terminal/data/local_database.hpp"
#include "terminal/data/order_repository.hpp"
#include "terminal/data/records.hpp"

namespace velmora::data {

// sessionDB: cash sessions (store `sessions`). A closed session never changes through save,
// create or update.
class SessionRepository {
 public:
  SessionRepository(LocalDatabase& db, OrderRepository& orders) : db_(db), orders_(orders) {}

  std::optional<CashSession> getById(const std::string& id);
  // The first active session of any user.
  std::optional<CashSession> getActive();
  // The user's active session with the newest `startTime`.
  std::optional<CashSession> getActiveByUser(const std::string& userId);
  std::vector<CashSession> getByUser(const std::string& userId);
  std::vector<CashSession> getAll();
  // Sessions started at or after local midnight.
  std::vector<CashSession> getTodaySessions();
  // Sessions overlapping the range: all but those starting after `to` or ended before `from`.
  std::vector<CashSession> getByDateRange(runtime::Millis from, runtime::Millis to);
  // Apply the session save rule and return what was written.
  CashSession save(const CashSession& session);
  CashSession update(const CashSession& session) { return save(session); }
  // The same, with status "active" and the moments now when missing.
  CashSession create(const CashSession& session);
  // Totals recomputed from the session's paid orders, then closed and written as such. Nothing
  // for an unknown id.
  std::optional<CashSession> close(const std::string& id, double closingAmount,
                                   const std::optional<std::string>& notes = std::nullopt,
                                   const std::optional<std::string>& closedByUserId = std::nullopt,
                                   const std::optional<std::string>& closedReason = std::nullopt);
  // Sets `lastActivityAt` of an active session. Returns the record as read (updated when it was
  // active), or nothing for an unknown id.
  std::optional<CashSession> touchActivity(const std::string& id,
                                           std::optional<runtime::Millis> at = std::nullopt);
  void remove(const std::string& id);

 private:
  CashSession saveJson(const Json& incoming);

  LocalDatabase& db_;
  OrderRepository& orders_;
};

}  // namespace velmora::data
