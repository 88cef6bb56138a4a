#pragma once

#include <filesystem>
#include <optional>
#include <string>

#include "host/core/native_settings.hpp"
#include "host/platform/data_protection.hpp"
#include "host/settings/settings_codec.hpp"

namespace velmora::host {

// Reads settings.json. A missing, unreadable or undecodable file gives the default record; nothing
// is logged and the file is left as it is until the next write. The bot token in app_settings
// comes back in the clear (see credential_seal.hpp).
NativeSettings load_settings(const std::filesystem::path& settings_path);
NativeSettings load_settings(const std::filesystem::path& settings_path,
                             const platform::DataProtection& protection);

// Writes the whole record to settings.json. Nothing on success, else the message for the step that
// failed. The bytes go to a temporary file in the same folder which is flushed to disk and then
// renamed over settings.json, so the file holds one complete record whatever happens mid-write.
// The bot token in app_settings is sealed with the user's data protection on the way; when it
// can't be, nothing is written. Callers hold the settings lock.
std::optional<std::string> persist_settings(const std::filesystem::path& settings_path,
                                            const NativeSettings& record);
std::optional<std::string> persist_settings(const std::filesystem::path& settings_path,
                                            const NativeSettings& record,
                                            const platform::DataProtection& protection);

}  // namespace velmora::host
