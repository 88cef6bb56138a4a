/*
 * Stores and reads audit entries in the `auditLogs` store of the shared database, each call going
 * through the repo helpers on `db_`. Reads by time use the `by-ts` index and reads by entity use
 * the `by-entity` index. `log` builds a complete entry from an AuditEvent and writes it through
 * `create`.
 */
#include "terminal/data/audit_log_repository.hpp"

#include "terminal/data/repository_support.hpp"
#include "terminal/runtime/ids.hpp"
#include "terminal/runtime/moments.hpp"

namespace velmora::data {
namespace {

constexpr const char* kStore = "auditLogs";

}  // namespace

std::optional<AuditLog> AuditLogRepository::getById(const std::string& id) {
  return repo::getRecord<AuditLog>(db_, kStore, id);
}

std::vector<AuditLog> AuditLogRepository::getAll() {
  return repo::getAllRecords<AuditLog>(db_, kStore);
}

std::vector<AuditLog> AuditLogRepository::getRecent(std::size_t limit) {
  // The empty KeyRange sets no bounds, and the lambda keeps only records that carry a `ts`.
  // Descending with `limit` gives the newest first: with the default of 200, at most 200 entries
  // come back.
  return repo::typed<AuditLog>(repo::readIndex(
      db_, kStore, "by-ts", KeyRange{}, [](const Json& r) { return r.contains("ts"); },
      Direction::Descending, limit));
}

std::vector<AuditLog> AuditLogRepository::getByDateRange(runtime::Millis from, runtime::Millis to) {
  return repo::typed<AuditLog>(repo::readMomentRange(db_, kStore, "by-ts", "ts", from, to));
}

std::vector<AuditLog> AuditLogRepository::getByEntity(const std::string& entityId) {
  // Besides the index lookup, each record's entityId text is compared with the asked id.
  return repo::typed<AuditLog>(
      repo::readIndexKey(db_, kStore, "by-entity", entityId,
                         [&](const Json& r) { return repo::textOf(r, "entityId") == entityId; }));
}

void AuditLogRepository::create(const AuditLog& entry) {
  repo::putRecord(db_, kStore, entry);
}

AuditLog AuditLogRepository::log(const AuditEvent& event) {
  AuditLog entry;
  // The id and the moment are set here and are not taken from the event.
  entry.id = runtime::generateId("audit");
  // The moment comes from the clock of db_, so a clock given to LocalDatabase controls it.
  entry.ts = Moment{db_.now()};
  entry.actorUserId = event.actorUserId;
  entry.actorRole = event.actorRole;
  entry.actionType = event.actionType;
  entry.entityType = event.entityType;
  entry.entityId = event.entityId;
  // Metadata that is absent or is not a JSON object (an array, say) becomes {}. An empty severity
  // "" falls back to "info", the same as an absent one.
  entry.metadata = event.metadata && event.metadata->is_object() ? *event.metadata : Json::object();
  entry.severity = event.severity && !event.severity->empty() ? *event.severity : "info";
  create(entry);
  return entry;
}

}  // namespace velmora::data
