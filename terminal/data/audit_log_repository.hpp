#pragma once

#include <optional>
#include <string>
#include <vector>

#include "terminal/data/local_database.hpp"
#include "terminal/data/records.hpp"

namespace velmora::data {

// What a writer says about one audited event; `log` adds the id, the moment and the defaults.
struct AuditEvent {
  std::optional<std::string> actorUserId;
  std::optional<std::string> actorRole;
  std::string actionType;
  std::optional<std::string> entityType;
  std::optional<std::string> entityId;
  std::optional<Json> metadata;         // {} when none
  std::optional<std::string> severity;  // "info" when none
};

// auditLogDB (store `auditLogs`).
class AuditLogRepository {
 public:
  explicit AuditLogRepository(LocalDatabase& db) : db_(db) {}

  std::optional<AuditLog> getById(const std::string& id);
  std::vector<AuditLog> getAll();
  // Newest `ts` first, at most `limit`.
  std::vector<AuditLog> getRecent(std::size_t limit = 200);
  // Entries whose `ts` lies between the two moments, both included, oldest first.
  std::vector<AuditLog> getByDateRange(runtime::Millis from, runtime::Millis to);
  std::vector<AuditLog> getByEntity(const std::string& entityId);
  void create(const AuditLog& entry);
  // Builds the entry (id "audit-…", ts now) and stores it.
  AuditLog log(const AuditEvent& event);

 private:
  LocalDatabase& db_;
};

}  // namespace velmora::data
