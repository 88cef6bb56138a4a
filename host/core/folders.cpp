/*
 * Chooses the paths of the settings file and the log file from the folders it is given, touching
 * nothing on disk.
 */
#include "host/core/folders.hpp"

#include "host/core/app_info.hpp"
#include "host/platform/known_folders.hpp"

namespace velmora::host {

HostPaths resolve_host_paths(const std::optional<std::filesystem::path>& localAppData,
                             const std::optional<std::filesystem::path>& roamingAppData,
                             const std::optional<std::filesystem::path>& workingDir) {
  namespace fs = std::filesystem;
  const fs::path dot(".");
  fs::path settingsFolder;
  fs::path logFolder;
  // With local app data, both live under "<local>/org.velmora.desk": settings.json directly and
  // main-process.log in "logs".
  if (localAppData) {
    settingsFolder = *localAppData / kAppIdentifier;
    logFolder = *localAppData / kAppIdentifier / "logs";
  } else {
    settingsFolder = (workingDir ? *workingDir : dot) / kFallbackSettingsFolder;
    // Without local app data, settings go to "velmora-desk" under the working directory, or ".".
    // The log goes to "velmora POS" under roaming app data, else the working directory, else ".".
    logFolder = (roamingAppData ? *roamingAppData : workingDir ? *workingDir : dot) / kProductTitle;
  }
  return HostPaths{settingsFolder / "settings.json", logFolder / "main-process.log"};
}

HostPaths resolve_host_paths() {
  std::optional<std::filesystem::path> cwd;
  std::error_code ec;
  // If the current directory can't be read, cwd stays empty and the fallback folders sit under
  // ".".
  auto current = std::filesystem::current_path(ec);
  if (!ec) cwd = current;
  return resolve_host_paths(platform::local_app_data(), platform::roaming_app_data(), cwd);
}

}  // namespace velmora::host
