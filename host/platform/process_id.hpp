#pragma once

#include <cstdint>

namespace velmora::host::platform {

// The operating system's id of this process.
std::uint32_t current_process_id();

}  // namespace velmora::host::platform
