/*
 * Turns starting at login on and off through an XDG autostart entry in the autostart folder under
 * the configuration folder. enable writes an entry whose Exec runs this executable; disable
 * deletes it; read reports its Exec value. A missing folder or entry counts as off, not as an
 * error. Writes go through replace_file_contents, so read never sees a half-written entry.
 */
#include "host/platform/linux/xdg_auto_start.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <sstream>

#include "host/platform/atomic_file.hpp"
#include "host/platform/known_folders.hpp"
#include "host/platform/os_error.hpp"

namespace velmora::host::platform {
namespace {

AutoStartError failed(AutoStartStep step, int code) {
  return {step, system_error_text(code)};
}

constexpr const char* kNoConfigFolder =
    "no configuration folder: neither XDG_CONFIG_HOME nor HOME is set";

// Whether the entry folder exists: true, false (missing, like a missing Run key), or the error of
// a folder that can't be looked into.
std::variant<bool, AutoStartError> folderExists(const std::filesystem::path& folder) {
  struct stat st {};
  // stat follows symbolic links, so a link to a folder counts as the folder.
  if (::stat(folder.c_str(), &st) != 0) {
    if (errno == ENOENT) return false;
    return failed(AutoStartStep::OpenRunKey, errno);
  }
  // A file standing where the folder should be is reported as ENOTDIR.
  if (!S_ISDIR(st.st_mode)) return failed(AutoStartStep::OpenRunKey, ENOTDIR);
  return true;
}

std::string_view trimmed(std::string_view s) {
  const auto blank = [](char c) { return c == ' ' || c == '\t' || c == '\r'; };
  while (!s.empty() && blank(s.front())) s.remove_prefix(1);
  while (!s.empty() && blank(s.back())) s.remove_suffix(1);
  return s;
}

// The Exec value of the [Desktop Entry] group ("" when the entry has none), or nothing when the
// entry is marked Hidden=true, which desktops treat as deleted.
std::optional<std::string> execOf(const std::string& text) {
  std::istringstream lines(text);
  std::string line;
  bool inEntry = false;
  std::optional<std::string> exec;
  bool hidden = false;
  while (std::getline(lines, line)) {
    const std::string_view l = trimmed(line);
    // After trimming, lines starting with '#' are comments, and a group header decides whether the
    // keys below it belong to [Desktop Entry].
    if (l.empty() || l.front() == '#') continue;
    if (l.front() == '[') {
      inEntry = l == "[Desktop Entry]";
      continue;
    }
    const auto eq = l.find('=');
    if (!inEntry || eq == std::string_view::npos) continue;
    const std::string_view key = trimmed(l.substr(0, eq));
    const std::string_view value = trimmed(l.substr(eq + 1));
    // The first Exec wins, while a later Hidden line overrides an earlier one: Hidden=true
    // followed by Hidden=false is not hidden.
    if (key == "Exec" && !exec) exec = std::string(value);
    if (key == "Hidden") hidden = value == "true";
  }
  if (hidden) return std::nullopt;
  return exec.value_or(std::string());
}

}  // namespace

XdgAutoStart::XdgAutoStart(std::optional<std::filesystem::path> folder)
    : folder_(std::move(folder)) {}

std::optional<std::filesystem::path> XdgAutoStart::default_folder() {
  auto config = roaming_app_data();
  if (!config) return std::nullopt;
  return *config / "autostart";
}

// Escapes in two layers. The first applies the Exec quoting rules: a backslash before ", `, $ and
// \, and %% for %. The second applies desktop-file string escapes, which double each backslash and
// write newline, tab and CR as \n, \t and \r. For /opt/a$b the value is "/opt/a\\$b".
std::string XdgAutoStart::exec_value(const std::filesystem::path& executable) {
  std::string quoted = "\"";
  for (const char c : executable.string()) {
    if (c == '"' || c == '`' || c == '$' || c == '\\') quoted += '\\';
    if (c == '%') quoted += '%';
    quoted += c;
  }
  quoted += '"';
  std::string value;
  for (const char c : quoted) {
    switch (c) {
      case '\\':
        value += "\\\\";
        break;
      case '\n':
        value += "\\n";
        break;
      case '\t':
        value += "\\t";
        break;
      case '\r':
        value += "\\r";
        break;
      default:
        value += c;
    }
  }
  return value;
}

std::string XdgAutoStart::entry_text(const std::filesystem::path& executable) {
  return "[Desktop Entry]\n"
         "Type=Application\n"
         "Name=velmora POS\n"
         "Exec=" +
         exec_value(executable) +
         "\n"
         "Terminal=false\n"
         "X-GNOME-Autostart-enabled=true\n";
}

std::optional<AutoStartError> XdgAutoStart::enable() {
  std::filesystem::path executable;
  std::string error;
  // The executable is resolved first, so a failure here leaves the disk untouched.
  if (!current_executable(executable, error)) {
    return AutoStartError{AutoStartStep::ResolveExecutable, error};
  }
  // Unlike disable and read, having no folder is an error here, since there is nowhere to write.
  if (!folder_) return AutoStartError{AutoStartStep::OpenRunKey, kNoConfigFolder};
  std::error_code ec;
  std::filesystem::create_directories(*folder_, ec);
  if (ec) return failed(AutoStartStep::OpenRunKey, ec.value());
  if (auto written = replace_file_contents(*folder_ / kEntryName, entry_text(executable))) {
    return AutoStartError{AutoStartStep::Register, *written};
  }
  return std::nullopt;
}

std::optional<AutoStartError> XdgAutoStart::disable() {
  // With no folder, a missing folder or a missing entry, disable succeeds because the entry is
  // already absent.
  if (!folder_) return std::nullopt;
  auto exists = folderExists(*folder_);
  if (auto* error = std::get_if<AutoStartError>(&exists)) return *error;
  if (!std::get<bool>(exists)) return std::nullopt;
  const auto entry = *folder_ / kEntryName;
  if (::unlink(entry.c_str()) != 0 && errno != ENOENT) return failed(AutoStartStep::Remove, errno);
  return std::nullopt;
}

std::variant<std::optional<std::string>, AutoStartError> XdgAutoStart::read() {
  if (!folder_) return std::optional<std::string>();
  auto exists = folderExists(*folder_);
  if (auto* error = std::get_if<AutoStartError>(&exists)) return *error;
  if (!std::get<bool>(exists)) return std::optional<std::string>();
  const auto entry = *folder_ / kEntryName;
  const int fd = ::open(entry.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) {
    // A missing entry reads as nothing, meaning not enabled.
    if (errno == ENOENT) return std::optional<std::string>();
    return failed(AutoStartStep::Read, errno);
  }
  std::string text;
  char buf[4096];
  for (;;) {
    const ssize_t n = ::read(fd, buf, sizeof buf);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) {
      const int code = errno;
      ::close(fd);
      return failed(AutoStartStep::Read, code);
    }
    if (n == 0) break;
    text.append(buf, static_cast<std::size_t>(n));
  }
  ::close(fd);
  // A Hidden=true entry also reads as nothing, the same as a missing one.
  return execOf(text);
}

std::unique_ptr<AutoStart> user_auto_start() {
  return std::make_unique<XdgAutoStart>(XdgAutoStart::default_folder());
}

}  // namespace velmora::host::platform
