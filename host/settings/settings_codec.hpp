#pragma once

#include <optional>
#include <string>

#include "host/core/native_settings.hpp"

namespace velmora::host {

// The record as it is written to settings.json: "{" on its own line, two spaces of indentation a
// level, `"key": value`, members in the record's own order, "{}" for an empty object and no
// trailing line feed. Throws nlohmann::json::exception when a text is not valid UTF-8.
std::string encode_settings(const NativeSettings& record);

// The record as a command result.
Json settings_to_json(const NativeSettings& record);

// Reads a record by the file's rules: an object whose `print_mode` is exactly "raw" or "html";
// every other key may be absent or null (both mean none), unknown keys are ignored. Nothing when
// the value breaks a rule, and `why` (when given) says which.
std::optional<NativeSettings> decode_settings(const Json& value, std::string* why = nullptr);

// The `ethernet_printer` member: keys enabled, ip, port in that order, null for an unset field.
Json ethernet_printer_to_json(const EthernetPrinterConfig& config);
std::optional<EthernetPrinterConfig> decode_ethernet_printer(const Json& value,
                                                             std::string* why = nullptr);

const char* print_mode_name(PrintMode mode);

}  // namespace velmora::host
