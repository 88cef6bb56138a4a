#pragma once

#include <optional>
#include <string>
#include <vector>

#include "terminal/data/local_database.hpp"
#include "terminal/data/records.hpp"

namespace velmora::data {

// notificationDB (store `notifications`).
class NotificationRepository {
 public:
  explicit NotificationRepository(LocalDatabase& db) : db_(db) {}

  std::optional<Notification> getById(const std::string& id);
  // Neither read nor dismissed.
  std::vector<Notification> getUnread();
  std::vector<Notification> getAll();
  // Not dismissed, newest `createdAt` first, at most `limit`.
  std::vector<Notification> getRecent(std::size_t limit = 50);
  void save(const Notification& notification);
  void create(const Notification& notification) { save(notification); }
  void markAsRead(const std::string& id);
  // Every unread record, in one transaction.
  void markAllAsRead();
  void dismiss(const std::string& id);
  void remove(const std::string& id);
  void clearAll();

 private:
  void setFlag(const std::string& id, bool Notification::*flag);

  LocalDatabase& db_;
};

}  // namespace velmora::data
