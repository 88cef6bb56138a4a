#pragma once

#include "terminal/api/action_table.hpp"

namespace velmora::api {

class TerminalApp;

// "app.*": what every screen may ask before anyone logs in (title, version).
void registerAppActions(ActionTable& table, TerminalApp& app);

}  // namespace velmora::api
