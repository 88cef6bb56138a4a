#pragma once

#include <filesystem>
#include <optional>
#include <string>

#include "host/core/native_settings.hpp"
#include "host/settings/settings_codec.hpp"

namespace velmora::host {

// Reads settings.json. A missing, unreadable or undecodable file gives the default record; nothing
// is logged and the file is left as it is until the next write.
NativeSettings load_settings(const std::filesystem::path& settings_path);

// Writes the whole record to settings.json. Nothing on success, else the message for the step that
// failed. The bytes go to a temporary file in the same folder which is flushed to disk and then
// renamed over settings.json, so the file holds one complete record whatever happens mid-write.
// Callers hold the settings lock.
std::optional<std::string> persist_settings(const std::filesystem::path& settings_path,
                                            const NativeSettings& record);

}  // namespace velmora::host
