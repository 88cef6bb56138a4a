#pragma once

#include <functional>
#include <optional>

#include "terminal/runtime/desktop_bridge.hpp"
#include "terminal/runtime/json.hpp"
#include "terminal/state/app_settings.hpp"

namespace velmora::state {

// The host keeps a copy of AppSettings in settings.json (member app_settings): the copy that
// survives a reset of the terminal's own storage. These calls never raise: a failed command, or a
// terminal running outside the desktop host, gives nothing. Answers come back on the loop.

using NativeSettingsDone = std::function<void(std::optional<Json>)>;

// The host's whole settings record (get_settings).
void getNativeSettings(runtime::DesktopBridge& bridge, NativeSettingsDone done);
// Writes the host's whole settings record (set_settings); done(true) when the host answered.
void setNativeSettings(runtime::DesktopBridge& bridge, Json settings,
                       std::function<void(bool)> done);

// The app_settings member of the host's record when it is an object, else nothing.
void loadAppSettingsFromNative(runtime::DesktopBridge& bridge, NativeSettingsDone done);
// Reads the host's record and writes it back with app_settings replaced by the whole settings.
// done(false) without writing when the record could not be read.
void saveAppSettingsToNative(runtime::DesktopBridge& bridge, const AppSettings& settings,
                             std::function<void(bool)> done);

}  // namespace velmora::state
