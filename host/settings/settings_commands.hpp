#pragma once

#include <functional>
#include <memory>

#include "host/core/app_state.hpp"
#include "host/core/command_table.hpp"
#include "host/platform/auto_start.hpp"

namespace velmora::host {

// Where the commands find the start-with-the-session registration. Asked once a call, so the
// default follows the environment (XDG_CONFIG_HOME) of the moment.
using AutoStartSource = std::function<std::shared_ptr<platform::AutoStart>()>;

// get_settings, set_settings, set_default_printer, set_print_mode, get_app_version,
// get_auto_start_enabled and set_auto_start_enabled, on the current user's registration or on the
// one given.
void register_settings_commands(CommandTable& table);
void register_settings_commands(CommandTable& table, AutoStartSource autoStart);

// The saved auto-start preference. Never decided yet: it becomes true and is saved. A poisoned
// settings lock gives the build default, true. Failures are logged, never returned.
bool resolve_auto_start_preference(AppState& state);

// Start-up: applies the resolved preference to the registration; a failure is logged and start-up
// goes on.
void apply_startup_auto_start(AppState& state);
void apply_startup_auto_start(AppState& state, platform::AutoStart& registration);

}  // namespace velmora::host
