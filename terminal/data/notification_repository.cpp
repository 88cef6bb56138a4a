/*
 * Keeps notifications in the `notifications` store. Reads load every record and filter or sort
 * them in memory. Flag changes read and rewrite records inside one read-write transaction, so the
 * read and the write go together.
 */
#include "terminal/data/notification_repository.hpp"

#include <algorithm>

#include "terminal/data/repository_support.hpp"

namespace velmora::data {
namespace {

constexpr const char* kStore = "notifications";

}  // namespace

std::optional<Notification> NotificationRepository::getById(const std::string& id) {
  return repo::getRecord<Notification>(db_, kStore, id);
}

std::vector<Notification> NotificationRepository::getUnread() {
  auto all = getAll();
  // A dismissed notification is left out even when it was never read.
  std::erase_if(all, [](const Notification& n) { return n.read || n.dismissed; });
  return all;
}

std::vector<Notification> NotificationRepository::getAll() {
  return repo::getAllRecords<Notification>(db_, kStore);
}

std::vector<Notification> NotificationRepository::getRecent(std::size_t limit) {
  auto all = getAll();
  std::erase_if(all, [](const Notification& n) { return n.dismissed; });
  // stable_sort keeps the order getAll returned among entries with equal createdAt. The list is
  // then cut to `limit`, so a limit of 0 returns nothing.
  std::stable_sort(all.begin(), all.end(), [](const Notification& a, const Notification& b) {
    return a.createdAt > b.createdAt;
  });
  if (all.size() > limit) all.resize(limit);
  return all;
}

void NotificationRepository::save(const Notification& notification) {
  repo::putRecord(db_, kStore, notification);
}

// The pointer to member lets markAsRead and dismiss share one read-modify-write. The flag is only
// ever set to true.
void NotificationRepository::setFlag(const std::string& id, bool Notification::*flag) {
  auto& handle = db_.openDatabase();
  auto tx = handle.transaction({kStore}, TxMode::ReadWrite);
  auto store = tx.store(kStore);
  auto record = store.get(id);
  // For an unknown id the transaction is never committed, and its destructor rolls it back.
  if (!record) return;
  auto n = record->get<Notification>();
  n.*flag = true;
  store.put(Json(n));
  tx.commit();
}

void NotificationRepository::markAsRead(const std::string& id) {
  setFlag(id, &Notification::read);
}

void NotificationRepository::dismiss(const std::string& id) {
  setFlag(id, &Notification::dismissed);
}

void NotificationRepository::markAllAsRead() {
  auto& handle = db_.openDatabase();
  auto tx = handle.transaction({kStore}, TxMode::ReadWrite);
  auto store = tx.store(kStore);
  for (const auto& record : store.getAll()) {
    auto n = record.get<Notification>();
    // Records that are already read are skipped, so they are not rewritten.
    if (n.read) continue;
    n.read = true;
    store.put(Json(n));
  }
  tx.commit();
}

void NotificationRepository::remove(const std::string& id) {
  db_.openDatabase().remove(kStore, id);
}

void NotificationRepository::clearAll() {
  db_.openDatabase().clear(kStore);
}

}  // namespace velmora::data
