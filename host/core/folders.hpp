#pragma once

#include <filesystem>
#include <optional>

namespace velmora::host {

struct HostPaths {
  std::filesystem::path settings_path;
  std::filesystem::path log_path;
};

// Where settings.json and main-process.log live, with the fallbacks for a folder that can't be
// resolved. Nothing is created here; writers create folders on demand.
HostPaths resolve_host_paths(const std::optional<std::filesystem::path>& localAppData,
                             const std::optional<std::filesystem::path>& roamingAppData,
                             const std::optional<std::filesystem::path>& workingDir);

// The same, from the platform's known folders and the current working directory.
HostPaths resolve_host_paths();

}  // namespace velmora::host
