#pragma once

#include "terminal/api/access_context.hpp"
#include "terminal/api/action_table.hpp"

namespace velmora::api {

// "settings.get" (view_settings) and "settings.update" (any logged-in user; the store keeps
// non-editors to their two personal switches). The bot token reaches only users who may edit
// the settings.
void registerSettingsActions(ActionTable& table, AccessContext& context);

}  // namespace velmora::api
