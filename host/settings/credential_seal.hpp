#pragma once

#include <optional>
#include <string>

#include "host/core/native_settings.hpp"
#include "host/platform/data_protection.hpp"

namespace velmora::host {

// The one credential inside the terminal's otherwise opaque app_settings.
inline constexpr const char* kBotTokenKey = "telegramBotToken";

// Replaces a non-empty bot token in app_settings by its sealed form, so the file never holds it in
// the clear. Nothing on success, else why the token could not be sealed (the record must then not
// be written).
std::optional<std::string> seal_credentials(Json& appSettings,
                                            const platform::DataProtection& protection);

// The reverse, for a record read from the file. A token without the sealed prefix was written by
// an older version in the clear and is kept as it is (it is sealed at the next write); a sealed
// token that can't be opened (key file lost, replaced or refused) becomes empty, as if none had
// been saved.
void open_credentials(Json& appSettings, const platform::DataProtection& protection);

}  // namespace velmora::host
