/*
 * Resolves the per-user data and configuration folders by the XDG rules. It falls back below the
 * home folder, taken from HOME or else the password database, and reads the running executable's
 * path from /proc.
 */
#include "host/platform/known_folders.hpp"

#include <pwd.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <vector>

#include "host/platform/os_error.hpp"

namespace velmora::host::platform {
namespace {

std::optional<std::filesystem::path> home() {
  if (const char* h = std::getenv("HOME"); h && *h) return std::filesystem::path(h);
  if (const passwd* pw = getpwuid(getuid()); pw && pw->pw_dir && *pw->pw_dir) {
    return std::filesystem::path(pw->pw_dir);
  }
  return std::nullopt;
}

// XDG: an absolute path in the variable, else the fallback below the home folder.
std::optional<std::filesystem::path> xdg(const char* variable, const char* fallback) {
  // A relative or empty value is ignored: XDG_CONFIG_HOME=rel/cfg gives $HOME/.config.
  if (const char* v = std::getenv(variable); v && *v == '/') return std::filesystem::path(v);
  if (auto h = home()) return *h / fallback;
  return std::nullopt;
}

}  // namespace

std::optional<std::filesystem::path> local_app_data() {
  return xdg("XDG_DATA_HOME", ".local/share");
}

std::optional<std::filesystem::path> roaming_app_data() {
  return xdg("XDG_CONFIG_HOME", ".config");
}

bool current_executable(std::filesystem::path& out, std::string& error) {
  std::vector<char> buf(4096);
  // One byte is held back because readlink adds no terminating NUL; the returned count n alone
  // sets the path's length.
  const ssize_t n = readlink("/proc/self/exe", buf.data(), buf.size() - 1);
  if (n < 0) {
    error = system_error_text(errno);
    return false;
  }
  out = std::filesystem::path(std::string(buf.data(), static_cast<std::size_t>(n)));
  return true;
}

}  // namespace velmora::host::platform
