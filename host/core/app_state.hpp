#pragma once

#include <cstdint>
#include <filesystem>
#include <map>
#include <string>

#include "host/core/guarded.hpp"
#include "host/core/native_settings.hpp"

namespace velmora::host {

// The host's state shared by every command for the life of the process. Lock order: print_lock
// first, then at most one of recent_print_requests or settings at a time.
struct AppState {
  std::filesystem::path settings_path;
  std::filesystem::path log_path;
  Guarded<NativeSettings> settings;
  // request id → expiry (milliseconds since the Unix epoch)
  Guarded<std::map<std::string, std::uint64_t>> recent_print_requests;
  Guarded<NoData> print_lock;

  AppState(std::filesystem::path settingsPath, std::filesystem::path logPath, NativeSettings loaded)
      : settings_path(std::move(settingsPath)),
        log_path(std::move(logPath)),
        settings(std::move(loaded)) {}
};

}  // namespace velmora::host
