#pragma once

#include <optional>
#include <string>
#include <variant>

#include "host/platform/auto_start.hpp"

namespace velmora::host {

// The registration error message for a failed step, with the operating system's text.
std::string auto_start_error_message(const platform::AutoStartError& error);

// Registers (true) or removes (false) the start-with-the-session entry. Nothing on success, else
// the registration error message.
std::optional<std::string> apply_auto_start(platform::AutoStart& registration, bool enabled);

// Whether the entry is there with a value that isn't blank, else the registration error message.
// The path in the value is not compared with the running executable.
struct AutoStartStatus {
  std::optional<bool> enabled;  // nothing on failure
  std::string error;
};
AutoStartStatus query_auto_start(platform::AutoStart& registration);

}  // namespace velmora::host
