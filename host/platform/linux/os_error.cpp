#include "host/platform/os_error.hpp"

#include <cstring>

namespace velmora::host::platform {

std::string system_error_text(int code) {
  char buf[256];
  // GNU strerror_r returns the message, which may not be buf.
  const char* text = strerror_r(code, buf, sizeof buf);
  std::string out(text ? text : "Unknown error");
  while (!out.empty() && (out.back() == '\n' || out.back() == '\r')) out.pop_back();
  return out + " (os error " + std::to_string(code) + ")";
}

}  // namespace velmora::host::platform
