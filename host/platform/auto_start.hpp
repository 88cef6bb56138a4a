#pragma once

#include <memory>
#include <optional>
#include <string>
#include <variant>

namespace velmora::host::platform {

// Registration of the running executable to start with the user's session (Windows: the value
// "velmora POS" under the current user's Run key; Linux: an XDG autostart entry). Failures name
// the step, so that every platform reports them with the same messages.
enum class AutoStartStep {
  ResolveExecutable,  // finding the running executable's path
  OpenRunKey,         // opening (or creating) the place the entry lives in
  Register,           // writing the entry
  Remove,             // deleting the entry
  Read,               // reading the entry
};

struct AutoStartError {
  AutoStartStep step;
  std::string os_text;  // the operating system's error text
};

class AutoStart {
 public:
  virtual ~AutoStart() = default;
  // Registers the running executable, quoted, with no arguments.
  virtual std::optional<AutoStartError> enable() = 0;
  // Removes the entry; a missing entry or entry folder is success.
  virtual std::optional<AutoStartError> disable() = 0;
  // The entry's value text, or nothing when there is no entry (nor a place for one).
  virtual std::variant<std::optional<std::string>, AutoStartError> read() = 0;
};

// The current user's registration, as the environment names it at the time of the call.
std::unique_ptr<AutoStart> user_auto_start();

}  // namespace velmora::host::platform
