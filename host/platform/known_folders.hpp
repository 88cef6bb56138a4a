#pragma once

#include <filesystem>
#include <optional>
#include <string>

namespace velmora::host::platform {

// The per-user local application-data folder (Windows: LocalAppData; Linux: $XDG_DATA_HOME,
// else ~/.local/share). Nothing when it can't be resolved.
std::optional<std::filesystem::path> local_app_data();
// The per-user roaming application-data folder (Windows: RoamingAppData; Linux: $XDG_CONFIG_HOME,
// else ~/.config).
std::optional<std::filesystem::path> roaming_app_data();
// The full path of the running executable, or the system's error text.
bool current_executable(std::filesystem::path& out, std::string& error);

}  // namespace velmora::host::platform
