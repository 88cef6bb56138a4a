#pragma once

#include <filesystem>
#include <optional>
#include <string>

#include "host/platform/auto_start.hpp"

namespace velmora::host::platform {

// AutoStart as an XDG autostart entry, <folder>/velmora-pos.desktop. The folder plays the part of
// the Run key and the entry's Exec value the part of the Run value: a missing folder is a missing
// key, a missing entry (or one marked Hidden) a missing value.
class XdgAutoStart : public AutoStart {
 public:
  // Nothing when no configuration folder can be found: reads then find no entry and enabling fails.
  explicit XdgAutoStart(std::optional<std::filesystem::path> folder);

  std::optional<AutoStartError> enable() override;
  std::optional<AutoStartError> disable() override;
  std::variant<std::optional<std::string>, AutoStartError> read() override;

  static constexpr const char* kEntryName = "velmora-pos.desktop";

  // $XDG_CONFIG_HOME/autostart, else ~/.config/autostart.
  static std::optional<std::filesystem::path> default_folder();
  // The Exec value that starts `executable`: the path in double quotes, escaped by the desktop
  // entry rules (quoting first, then "%" for field codes, then the string escapes).
  static std::string exec_value(const std::filesystem::path& executable);
  // The whole entry for `executable`.
  static std::string entry_text(const std::filesystem::path& executable);

 private:
  std::optional<std::filesystem::path> folder_;
};

}  // namespace velmora::host::platform
