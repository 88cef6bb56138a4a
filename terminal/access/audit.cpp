/*
 * Builds audit events for login, logout, cash-session start and automatic session close, and hands
 * each one to the injected log writer. Every public entry fills one AuditEvent through the private
 * write, which copies the actor's id and role and moves the other arguments in. Login and logout
 * go through writeIgnoringFailure, which swallows any exception so that those noexcept entries
 * cannot throw. The session entries let the writer's exceptions reach the caller.
 */
#include "terminal/access/audit.hpp"

#include <exception>

#include "terminal/access/session_rules.hpp"
#include "terminal/runtime/moments.hpp"

namespace velmora::access {

// The string and JSON arguments are taken by value and moved into the event. The actor is only
// read for its id and role, and is not kept.
void AuditTrail::write(const data::User& actor, std::string actionType, std::string entityType,
                       std::string entityId, Json metadata, std::string severity) {
  data::AuditEvent event;
  event.actorUserId = actor.id;
  event.actorRole = actor.role;
  event.actionType = std::move(actionType);
  event.entityType = std::move(entityType);
  event.entityId = std::move(entityId);
  event.metadata = std::move(metadata);
  event.severity = std::move(severity);
  write_(event);
}

void AuditTrail::writeIgnoringFailure(const data::User& actor, std::string actionType,
                                      runtime::Millis at) {
  // catch (...) also covers exceptions not derived from std::exception, which the noexcept callers
  // rely on: any exception escaping them would call std::terminate.
  try {
    // Both auth entries use "auth" as the entity type and the user's own id as the entity id. The
    // time is stored in the metadata as an ISO UTC string.
    write(actor, std::move(actionType), "auth", actor.id, Json{{"at", runtime::toIsoUtc(at)}},
          "info");
  } catch (...) {
    // The login or logout has happened; a missing journal line must not undo it.
  }
}

void AuditTrail::authLogin(const data::User& user, runtime::Millis at) noexcept {
  writeIgnoringFailure(user, "auth.login", at);
}

void AuditTrail::authLogout(const data::User& user, runtime::Millis at) noexcept {
  writeIgnoringFailure(user, "auth.logout", at);
}

void AuditTrail::sessionStarted(const data::User& user, const data::CashSession& session) {
  // A missing openedAt is written as JSON null rather than omitted, so the key is always present
  // in the metadata.
  const Json openedAt = session.openedAt ? Json(session.openedAt->iso()) : Json(nullptr);
  write(user, "session.started", "session", session.id,
        Json{{"userName", user.name},
             {"openedAt", openedAt},
             {"deviceId", session.deviceId ? Json(*session.deviceId) : Json(nullptr)}},
        "info");
}

void AuditTrail::sessionAutoClosed(const data::User& user, const data::CashSession& closed,
                                   std::string_view reason, runtime::Millis now) {
  // The open time falls back from openedAt to startTime. The close time falls back from closedAt
  // to endTime, then to the caller's now. For example, a record with only endTime set writes
  // endTime as closedAt.
  const auto opened = closed.openedAt ? closed.openedAt : closed.startTime;
  const auto closedAt = closed.closedAt  ? closed.closedAt->ms
                        : closed.endTime ? closed.endTime->ms
                                         : now;
  // The severity is chosen by closeSeverity from the close reason, so different reasons can be
  // logged at different levels.
  write(user, "session.auto_closed", "session", closed.id,
        Json{{"reason", reason},
             {"userName", user.name},
             {"openedAt", opened ? Json(opened->iso()) : Json(nullptr)},
             {"closedAt", runtime::toIsoUtc(closedAt)},
             {"totals",
              {{"orders", closed.orderCount},
               {"cash", closed.cashSales},
               {"card", closed.cardSales},
               {"other", closed.otherSales},
               {"total", closed.totalSales}}}},
        closeSeverity(reason));
}

}  // namespace velmora::access
