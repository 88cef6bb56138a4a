/*
 * Returns getpid's value as an unsigned 32-bit number.
 */
#include "host/platform/process_id.hpp"

#include <unistd.h>

namespace velmora::host::platform {

std::uint32_t current_process_id() {
  return static_cast<std::uint32_t>(::getpid());
}

}  // namespace velmora::host::platform
