#pragma once

#include <string>

#include "terminal/data/key_value_store.hpp"

namespace velmora::data {

inline constexpr const char* kDeviceIdKey = "velmora:device-id";
inline constexpr const char* kUnknownDeviceId = "dev-unknown";

// The terminal's identifier, "dev-" + UUID, made and stored on first use. When the storage fails
// it is "dev-unknown" and nothing is stored; it never throws. Sessions keep this full form.
std::string getLocalDeviceId(KeyValueStore& storage);

// The last 8 characters of the device id in upper case: what paid orders and reports carry.
std::string getShortDeviceId(KeyValueStore& storage);

}  // namespace velmora::data
