#pragma once

#include <string_view>

namespace velmora::host {

// The class of a print failure, from its message: "timeout", "ethernet", "spooler", "driver" or
// "unknown" (first rule that matches, ASCII case ignored).
const char* classify_print_error(std::string_view message);

}  // namespace velmora::host
