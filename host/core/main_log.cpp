#include "host/core/main_log.hpp"

#include <chrono>
#include <cstdio>
#include <system_error>

#include "host/platform/os_error.hpp"

namespace velmora::host {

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
  line.append(message);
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
