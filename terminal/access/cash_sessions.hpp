#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "terminal/access/audit.hpp"
#include "terminal/access/ports.hpp"
#include "terminal/access/session_rules.hpp"
#include "terminal/data/records.hpp"
#include "terminal/runtime/clock.hpp"

namespace velmora::access {

struct EnsureOptions {
  bool createIfMissing = true;
  bool touch = true;
  Millis timeoutMs = SESSION_INACTIVITY_MS;
};

// The cash-session lifecycle: a session opens at login, is resumed while the user keeps working,
// and closes when the business day changes, after six hours without activity, or at the end of
// service.
//
// Every operation runs to completion on the terminal's loop thread (the repositories are
// synchronous), so two refreshes of the same user can never both find no session and both open
// one: ensureActiveSession is serialised per user by construction.
class CashSessions {
 public:
  CashSessions(SessionRecords records, AuditTrail& audit, DeviceIdSource deviceId,
               const runtime::Clock& clock);

  std::optional<data::CashSession> ensureActiveSession(const data::User& user,
                                                       EnsureOptions options = {});
  data::CashSession openSession(const data::User& user, Millis at);
  // ensureActiveSession with creation and touch, else a new session now. Used at login and
  // after the end of service.
  data::CashSession resumeOrOpenSession(const data::User& user);
  std::optional<data::CashSession> autoCloseSession(const data::CashSession& session,
                                                    const data::User& user, std::string_view reason,
                                                    Millis now);
  std::optional<data::CashSession> closeActiveSession(
      const data::User& user, std::string_view reason = close_reason::kLogout);
  std::optional<data::CashSession> touchSessionActivity(const std::string& sessionId, Millis at);

  const runtime::Clock& clock() const { return clock_; }

 private:
  SessionRecords records_;
  AuditTrail& audit_;
  DeviceIdSource deviceId_;
  const runtime::Clock& clock_;
};

}  // namespace velmora::access
