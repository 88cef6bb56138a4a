#pragma once

namespace velmora::host {

// Build-time identity of the application.
inline constexpr const char* kAppIdentifier = "org.velmora.desk";
inline constexpr const char* kProductTitle = "velmora POS";
inline constexpr const char* kAppVersion = "2.3.0";
inline constexpr const char* kFallbackSettingsFolder = "velmora-desk";

}  // namespace velmora::host
