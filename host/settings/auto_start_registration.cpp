/*
 * Turns the platform auto-start registration's results into the host's answers. apply_auto_start
 * enables or disables the entry, and query_auto_start reads it. Both report a failed step through
 * auto_start_error_message.
 */
#include "host/settings/auto_start_registration.hpp"

#include "host/core/utf8.hpp"

namespace velmora::host {

std::string auto_start_error_message(const platform::AutoStartError& error) {
  using platform::AutoStartStep;
  // These texts name the Windows Run key on every platform: they are the messages the terminal
  // and the log have always carried.
  switch (error.step) {
    case AutoStartStep::ResolveExecutable:
      return "Unable to resolve executable path for auto-start: " + error.os_text;
    case AutoStartStep::OpenRunKey:
      return "Unable to open startup Run key: " + error.os_text;
    case AutoStartStep::Register:
      return "Unable to register startup entry: " + error.os_text;
    case AutoStartStep::Remove:
      return "Unable to remove startup entry: " + error.os_text;
    case AutoStartStep::Read:
      return "Unable to read startup entry: " + error.os_text;
  }
  // A step value outside the listed cases reads as a read failure.
  return "Unable to read startup entry: " + error.os_text;
}

std::optional<std::string> apply_auto_start(platform::AutoStart& registration, bool enabled) {
  auto error = enabled ? registration.enable() : registration.disable();
  if (error) return auto_start_error_message(*error);
  return std::nullopt;
}

AutoStartStatus query_auto_start(platform::AutoStart& registration) {
  auto answer = registration.read();
  // The answer holds either an error or the entry's value, and that value is none when the entry
  // is absent.
  if (auto* error = std::get_if<platform::AutoStartError>(&answer)) {
    return {std::nullopt, auto_start_error_message(*error)};
  }
  const auto& value = std::get<std::optional<std::string>>(answer);
  // A value counts only when it has text besides white space; an absent or blank value gives false
  // with an empty error.
  return {value && !trim_unicode(*value).empty(), {}};
}

}  // namespace velmora::host
