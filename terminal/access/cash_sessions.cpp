/*
 * Keeps each user's cash session current. ensureActiveSession reads the active record and closes
 * it when the business day has changed or it has been idle too long; otherwise it can move the
 * record's activity time, and it opens a new session when asked. Opening stores a new record and
 * writes "session.started". Closing goes through the records' close and writes
 * "session.auto_closed" only when a record comes back. Each call reads the injected clock once, so
 * every check within that call uses the same now.
 */
#include "terminal/access/cash_sessions.hpp"

#include "terminal/runtime/ids.hpp"

namespace velmora::access {

CashSessions::CashSessions(SessionRecords records, AuditTrail& audit, DeviceIdSource deviceId,
                           const runtime::Clock& clock)
    : records_(std::move(records)), audit_(audit), deviceId_(std::move(deviceId)), clock_(clock) {}

std::optional<data::CashSession> CashSessions::ensureActiveSession(const data::User& user,
                                                                   EnsureOptions options) {
  const Millis now = clock_.nowMs();
  std::optional<data::CashSession> session = records_.getActiveByUser(user.id);
  if (session) {
    // A session whose dates are all invalid counts as opened now.
    const Millis opened = sessionOpenedAt(*session).value_or(now);
    // The day change is checked before inactivity, so a session that is both stale and from an
    // earlier day is closed with the day-change reason.
    if (!sameBusinessDay(opened, now)) {
      autoCloseSession(*session, user, close_reason::kDayChange, now);
      session.reset();
    } else if (isSessionInactive(*session, now, options.timeoutMs)) {
      autoCloseSession(*session, user, close_reason::kInactivity, now);
      session.reset();
    } else if (options.touch) {
      // When touchActivity returns no record, the in-memory copy still gets the new activity time,
      // so the caller sees the session as active now.
      if (auto touched = records_.touchActivity(session->id, now)) {
        session = std::move(touched);
      } else {
        session->lastActivityAt = data::Moment{now};
      }
    }
  }
  // A session closed above falls through to this point. With createIfMissing, a day change or
  // timeout therefore yields a fresh session within the same call.
  if (session) return session;
  if (options.createIfMissing) return openSession(user, now);
  return std::nullopt;
}

data::CashSession CashSessions::openSession(const data::User& user, Millis at) {
  data::CashSession session;
  session.id = runtime::generateId("session");
  session.userId = user.id;
  session.userName = user.name;
  // Without a device-id source, the session is marked "dev-unknown".
  session.deviceId = deviceId_ ? deviceId_() : std::string("dev-unknown");
  session.status = "active";
  // All three dates get the same moment, so a new session counts as just opened and just active.
  session.startTime = session.openedAt = session.lastActivityAt = data::Moment{at};
  data::CashSession stored = records_.create(session);
  // The audit entry is written after create. If the write throws, the stored session remains in
  // the records while the caller gets the exception.
  audit_.sessionStarted(user, stored);
  return stored;
}

data::CashSession CashSessions::resumeOrOpenSession(const data::User& user) {
  if (auto session = ensureActiveSession(user, EnsureOptions{true, true})) return *session;
  return openSession(user, clock_.nowMs());
}

std::optional<data::CashSession> CashSessions::autoCloseSession(const data::CashSession& session,
                                                                const data::User& user,
                                                                std::string_view reason,
                                                                Millis now) {
  // The closing amount and notes come from the session rules for this session and reason. The
  // acting user is recorded as the closer, and the reason is stored as the closed reason.
  auto closed = records_.close(session.id, closingAmountOf(session), closeNotes(reason), user.id,
                               std::string(reason));
  // No record back means the id was unknown, and then no audit entry is written.
  if (!closed) return std::nullopt;
  audit_.sessionAutoClosed(user, *closed, reason, now);
  return closed;
}

std::optional<data::CashSession> CashSessions::closeActiveSession(const data::User& user,
                                                                  std::string_view reason) {
  auto session = records_.getActiveByUser(user.id);
  if (!session) return std::nullopt;
  return autoCloseSession(*session, user, reason, clock_.nowMs());
}

std::optional<data::CashSession> CashSessions::touchSessionActivity(const std::string& sessionId,
                                                                    Millis at) {
  // An empty id returns nothing without reaching the records.
  if (sessionId.empty()) return std::nullopt;
  return records_.touchActivity(sessionId, at);
}

}  // namespace velmora::access
