#pragma once

#include "terminal/api/access_context.hpp"
#include "terminal/api/action_table.hpp"

namespace velmora::api {

// "session.*": the page reports activity (pointer, touch, key, wheel) so the session keeper can
// refresh the cash session and hold off the inactivity close; "session.current" reads it.
void registerSessionActions(ActionTable& table, AccessContext& context);

}  // namespace velmora::api
