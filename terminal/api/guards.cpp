/*
 * Builds action guards that read the store's login state and role at each call, not when the guard
 * is made. Each guard checks the login first, so a caller who is not logged in gets 401 before any
 * 403.
 */
#include "terminal/api/guards.hpp"

namespace velmora::api {
namespace {

std::optional<ActionResult> notLoggedIn(const state::AppStore& store) {
  // Needs both the authenticated flag and a user record; either one alone gets 401.
  if (store.isAuthenticated() && store.user()) return std::nullopt;
  return ActionResult::error(401, kLoginRequiredMessage);
}

}  // namespace

ActionGuard requireAuthenticated(const state::AppStore& store) {
  // Captures the store by reference, so the store must outlive every table that holds the guard.
  return [&store](const Json&) { return notLoggedIn(store); };
}

ActionGuard requireCapability(const state::AppStore& store, access::Capability capability) {
  return [&store, capability](const Json&) -> std::optional<ActionResult> {
    if (auto refusal = notLoggedIn(store)) return refusal;
    if (!access::hasCapability(store.role(), capability)) {
      return ActionResult::error(403, kAccessDeniedMessage);
    }
    return std::nullopt;
  };
}

ActionGuard requireManagerRole(const state::AppStore& store) {
  return [&store](const Json&) -> std::optional<ActionResult> {
    if (auto refusal = notLoggedIn(store)) return refusal;
    if (!access::isManagerRole(store.role())) {
      return ActionResult::error(403, kAccessDeniedMessage);
    }
    return std::nullopt;
  };
}

}  // namespace velmora::api
