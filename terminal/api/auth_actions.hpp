#pragma once

#include "terminal/api/access_context.hpp"
#include "terminal/api/action_table.hpp"

namespace velmora::api {

// "auth.*": the login screen and the shell. auth.init, auth.state, auth.login and auth.route are
// open (they are how one logs in); auth.logout needs a logged-in user.
void registerAuthActions(ActionTable& table, AccessContext& context);

// What the shell shows of the logged-in state: the user (never the PIN), the role's capabilities,
// the current service, the interface language and the fixed product texts. Also pushed as the
// "auth.state" event on every change.
Json authStateView(const state::AppStore& store);

}  // namespace velmora::api
