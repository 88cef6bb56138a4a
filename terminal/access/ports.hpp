#pragma once

#include <functional>
#include <optional>
#include <string>

#include "terminal/data/audit_log_repository.hpp"
#include "terminal/data/records.hpp"
#include "terminal/runtime/clock.hpp"

namespace velmora::access {

// The operations of the local database that login and the cash-session lifecycle use, as the
// repositories define them (sessionDB, userDB, auditLogDB). The terminal binds them to the real
// repositories; tests may bind a failing one. Each may throw the database's error.

struct SessionRecords {
  // The user's active session with the newest startTime.
  std::function<std::optional<data::CashSession>(const std::string& userId)> getActiveByUser;
  // Stores a new session and returns it as stored.
  std::function<data::CashSession(const data::CashSession&)> create;
  // Moves lastActivityAt of an active session; returns the record as read (updated when active).
  std::function<std::optional<data::CashSession>(const std::string& id, runtime::Millis at)>
      touchActivity;
  // Closes a session, recomputing its totals; nothing for an unknown id.
  std::function<std::optional<data::CashSession>(
      const std::string& id, double closingAmount, const std::string& notes,
      const std::string& closedByUserId, const std::string& closedReason)>
      close;
};

struct UserRecords {
  // The active user with that PIN, or nothing.
  std::function<std::optional<data::User>(const std::string& pin)> getByPin;
  std::function<std::optional<data::User>(const std::string& id)> getById;
};

// Appends one entry to the audit log; id and ts are added by the log.
using AuditLogWrite = std::function<void(const data::AuditEvent& event)>;

// The terminal's device id ("dev-…", "dev-unknown" when storage fails).
using DeviceIdSource = std::function<std::string()>;

}  // namespace velmora::access
