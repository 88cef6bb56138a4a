#pragma once

#include <string>

namespace velmora::host::platform {

// The operating system's message for an error code, without a trailing line break, followed by
// " (os error N)".
std::string system_error_text(int code);

}  // namespace velmora::host::platform
