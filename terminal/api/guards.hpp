#pragma once

#include "terminal/access/roles.hpp"
#include "terminal/api/action_table.hpp"
#include "terminal/state/app_store.hpp"

namespace velmora::api {

// Server-side rights: every action but the few open ones (version, login, state) is registered
// with one of these, built from the role of the user logged in at the moment of the call. The
// screens hide what a role may not do, but the answer never depends on them.

inline constexpr const char* kLoginRequiredMessage = "Connexion requise.";
inline constexpr const char* kAccessDeniedMessage = "Accès refusé";

// 401 when nobody is logged in.
ActionGuard requireAuthenticated(const state::AppStore& store);
// 401 when nobody is logged in, 403 when the user's role lacks the capability.
ActionGuard requireCapability(const state::AppStore& store, access::Capability capability);
// The same for the manager roles (admin, manager).
ActionGuard requireManagerRole(const state::AppStore& store);

}  // namespace velmora::api
