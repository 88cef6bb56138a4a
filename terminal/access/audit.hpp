#pragma once

#include <string>
#include <string_view>

#include "terminal/access/ports.hpp"
#include "terminal/data/records.hpp"
#include "terminal/runtime/clock.hpp"

namespace velmora::access {

// The audit entries written by login and the cash-session lifecycle. Each is written after the
// action it records has succeeded; the actor is the user who acted, or whose session closed.
class AuditTrail {
 public:
  explicit AuditTrail(AuditLogWrite write) : write_(std::move(write)) {}

  // "auth.login" / "auth.logout": a failure is ignored, the login or logout stands.
  void authLogin(const data::User& user, runtime::Millis at) noexcept;
  void authLogout(const data::User& user, runtime::Millis at) noexcept;
  // "session.started": a failure reaches the caller.
  void sessionStarted(const data::User& user, const data::CashSession& session);
  // "session.auto_closed" with the closed record's totals: a failure reaches the caller.
  void sessionAutoClosed(const data::User& user, const data::CashSession& closed,
                         std::string_view reason, runtime::Millis now);

 private:
  void write(const data::User& actor, std::string actionType, std::string entityType,
             std::string entityId, Json metadata, std::string severity);
  void writeIgnoringFailure(const data::User& actor, std::string actionType, runtime::Millis at);

  AuditLogWrite write_;
};

}  // namespace velmora::access
