#include "host/core/main_log.hpp"

#include <chrono>
#include <cstdio>
#include <system_error>

#include "host/platform/os_error.hpp"

namespace velmora::host {
namespace {

// Messages carry values that came from the web view (request ids, printer names, error texts). A
// line break among them would start a line that looks like an event of its own, so control
// characters are written as visible escapes and every event stays on one line.
void append_escaped(std::string& line, std::string_view message) {
  static constexpr char kHex[] = "0123456789abcdef";
  for (const char c : message) {
    const auto byte = static_cast<unsigned char>(c);
    if (c == '\n') {
      line += "\\n";
    } else if (c == '\r') {
      line += "\\r";
    } else if ((byte < 0x20 && c != '\t') || byte == 0x7f) {
      line += "\\x";
      line += kHex[byte >> 4];
      line += kHex[byte & 0xf];
    } else {
      line += c;
    }
  }
}

}  // namespace

void append_main_log(const std::filesystem::path& log_path, std::string_view message) {
  const auto parent = log_path.parent_path();
  if (parent.empty()) return;
  std::error_code ec;
  std::filesystem::create_directories(parent, ec);
  if (ec) return;
  std::FILE* file = std::fopen(log_path.c_str(), "ab");
  if (!file) return;
  const auto since = std::chrono::system_clock::now().time_since_epoch();
  long long seconds = std::chrono::duration_cast<std::chrono::seconds>(since).count();
  if (seconds < 0) seconds = 0;
  std::string line = "[" + std::to_string(seconds) + "] ";
  append_escaped(line, message);
  line += '\n';
  std::fwrite(line.data(), 1, line.size(), file);
  std::fclose(file);
}

std::string os_error_text(int code) {
  return platform::system_error_text(code);
}

std::string os_error_text(const std::error_code& ec) {
  if (ec.category() == std::system_category() || ec.category() == std::generic_category()) {
    return os_error_text(ec.value());
  }
  return ec.message();
}

}  // namespace velmora::host
