/*
 * Defines the Telegram database's nine stores and their indexes in one table, and opens the file
 * with an upgrade step that builds from that table whatever stores are missing.
 * openTelegramDatabase hands upgradeTelegramDatabase to ObjectDatabase::open with the schema
 * version, so one table serves both a new file and an older one. The upgrade ignores both version
 * numbers and decides store by store.
 */
#include "terminal/telegram/telegram_db.hpp"

namespace velmora::telegram {
namespace {

// A single-field index, non-unique unless asked. by-type-date below is the only index built by
// hand, because it spans two fields.
data::IndexSpec idx(const char* name, const char* field, bool unique = false) {
  return data::IndexSpec{name, {field}, unique};
}

}  // namespace

const std::vector<data::StoreSchema>& telegramStores() {
  // Built on the first call. The function-local static keeps it for the rest of the program, so
  // the returned reference stays valid.
  static const std::vector<data::StoreSchema> stores = {
      {"outbox", {idx("by-priority", "payload.priority"), idx("by-enqueued", "enqueuedAt")}},
      {"dlq", {idx("by-time", "finalAttemptAt")}},
      {"command_audit_log",
       {idx("by-date", "executedAt"), idx("by-command", "command"), idx("by-chat", "chatId")}},
      {"checklist_runs",
       {data::IndexSpec{"by-type-date", {"type", "date"}, false}, idx("by-date", "date")}},
      {"telegram_subscriptions", {idx("by-chat-id", "chatId", true), idx("by-role", "role")}},
      {"alert_preferences", {idx("by-chat-id", "chatId"), idx("by-updated", "updatedAt")}},
      {"delivery_attempts", {idx("by-item-id", "queueItemId"), idx("by-created", "createdAt")}},
      {"report_jobs", {idx("by-status", "status"), idx("by-created", "createdAt")}},
      {"media_delivery_log", {idx("by-job-id", "jobId"), idx("by-created", "createdAt")}},
  };
  return stores;
}

void upgradeTelegramDatabase(data::Transaction& tx, int /*oldVersion*/, int /*newVersion*/) {
  for (const auto& schema : telegramStores()) {
    // An existing store is skipped whole, so any index listed here for it but absent from the file
    // is not added.
    if (tx.hasStore(schema.name)) continue;
    auto store = tx.createStore(schema.name);
    for (const auto& index : schema.indexes) store.createIndex(index);
  }
}

std::unique_ptr<data::ObjectDatabase> openTelegramDatabase(const std::filesystem::path& file) {
  return data::ObjectDatabase::open(file, kTelegramDatabaseVersion, upgradeTelegramDatabase);
}

}  // namespace velmora::telegram
