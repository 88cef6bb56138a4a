/*
 * Registers the terminal's settings commands and holds the auto-start logic run at startup. Each
 * command reads or changes the shared settings record behind a lock that can be poisoned. Writes
 * to the file go through persist_settings while the lock is still held, and failures become a
 * CommandError only after the lock is released. The auto-start commands keep the session's
 * registration and the saved preference in step, trusting the registration when it can be read and
 * logging any disagreement they can't resolve. The AutoStartSource given at registration decides
 * which registration the commands use.
 */
#include "host/settings/settings_commands.hpp"

#include <string>

#include "host/core/app_info.hpp"
#include "host/core/main_log.hpp"
#include "host/core/printer_name.hpp"
#include "host/core/utf8.hpp"
#include "host/settings/auto_start_registration.hpp"
#include "host/settings/settings_store.hpp"

namespace velmora::host {
namespace {

constexpr const char* kReadFailed = "Unable to read settings right now.";
constexpr const char* kUpdateFailed = "Unable to update settings right now.";

std::string flag(bool value) {
  return value ? "true" : "false";
}

// Replies with a refusal. Only ever called once the settings lock is released: an exception that
// leaves a scope holding the lock poisons it, and a refusal is not a breakage.
[[noreturn]] void refuse(const std::string& message) {
  throw CommandError(message);
}

// Changes the in-memory record and writes the file, both under the settings lock. When the write
// fails the in-memory change stays and the write error is the reply.
template <class Change>
void updateAndPersist(AppState& state, Change change) {
  // error carries the outcome out of the locked scope, so the refusal is thrown only after the
  // lock is gone.
  std::optional<std::string> error;
  {
    auto settings = state.settings.lock();
    // A poisoned lock means an earlier holder threw. The change isn't applied, and the update
    // failure becomes the reply.
    if (settings.poisoned()) {
      error = kUpdateFailed;
    } else {
      change(*settings);
      error = persist_settings(state.settings_path, *settings);
    }
  }
  if (error) refuse(*error);
}

Json getSettings(AppState& state, const CommandArgs&) {
  std::optional<Json> copy;
  {
    auto settings = state.settings.lock();
    // The JSON is built under the lock, and the refusal waits until after it, as refuse requires.
    if (!settings.poisoned()) copy = settings_to_json(*settings);
  }
  if (!copy) refuse(kReadFailed);
  return std::move(*copy);
}

Json setSettings(AppState& state, const CommandArgs& args, const AutoStartSource& autoStart) {
  std::string why;
  auto record = decode_settings(args.object("settings"), &why);
  // A record that breaks a rule is rejected against the "settings" argument, with the decoder's
  // reason.
  if (!record) args.reject("settings", why);

  std::optional<std::string> error;
  NativeSettings saved;
  {
    auto settings = state.settings.lock();
    if (settings.poisoned()) {
      error = kUpdateFailed;
    } else {
      *settings = std::move(*record);
      error = persist_settings(state.settings_path, *settings);
      // saved is copied under the lock, so the reply shows exactly what was written, even if
      // another command changes the record later.
      saved = *settings;
      // Applied under the lock, so two calls can't leave the registration disagreeing with the
      // saved preference.
      if (!error && saved.auto_start_enabled) {
        if (auto failed = apply_auto_start(*autoStart(), *saved.auto_start_enabled)) {
          append_main_log(state.log_path,
                          "autostart warning: set_settings persisted but startup registration "
                          "update failed (enabled=" +
                              flag(*saved.auto_start_enabled) + "): " + *failed);
        }
      }
    }
  }
  if (error) refuse(*error);
  return settings_to_json(saved);
}

Json setDefaultPrinter(AppState& state, const CommandArgs& args) {
  const std::string text = args.text("printerName");
  std::optional<std::string> printer;
  // A blank or all-white-space name clears the default printer. Any other name must pass
  // validate_printer_name, and the value it returns is what gets stored.
  if (!trim_unicode(text).empty()) {
    auto check = validate_printer_name(text);
    if (!check.ok) refuse(check.value);
    printer = std::move(check.value);
  }
  updateAndPersist(state, [&](NativeSettings& s) { s.default_printer = std::move(printer); });
  return nullptr;
}

// Lower-casing is ASCII only: the only non-ASCII characters whose full Unicode lower case holds
// ASCII letters are U+0130 and U+212A, which can't turn into "raw" or "html", so the answer is the
// same as with full lower-casing.
std::optional<PrintMode> parsePrintMode(const std::string& text) {
  std::string word = trim_unicode(text);
  for (char& c : word) {
    // " HTML " trims to "HTML" and lowers to "html", which gives Html; "Raw mode" gives nothing.
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  if (word == "raw") return PrintMode::Raw;
  if (word == "html") return PrintMode::Html;
  return std::nullopt;
}

Json setPrintMode(AppState& state, const CommandArgs& args) {
  const auto mode = parsePrintMode(args.text("printMode"));
  if (!mode) refuse("Invalid print mode. Use raw or html.");
  updateAndPersist(state, [&](NativeSettings& s) { s.print_mode = *mode; });
  return nullptr;
}

// The registration is the truth; the saved preference follows it.
Json getAutoStartEnabled(AppState& state, const AutoStartSource& autoStart) {
  // The registration is read before the lock is taken.
  const auto status = query_auto_start(*autoStart());
  if (!status.enabled) {
    append_main_log(state.log_path,
                    "autostart warning: unable to query startup status; using saved preference: " +
                        status.error);
    // When the registration can't be read, the saved preference answers. If none is saved, the
    // answer is true, and true is saved.
    return resolve_auto_start_preference(state);
  }
  const bool answer = *status.enabled;
  bool readable = false;
  {
    auto settings = state.settings.lock();
    readable = !settings.poisoned();
    // The file is written only when the saved value differs from the registration, including when
    // none was saved. A failed write is only logged, and the answer still stands.
    if (readable && settings->auto_start_enabled != answer) {
      settings->auto_start_enabled = answer;
      if (auto error = persist_settings(state.settings_path, *settings)) {
        append_main_log(state.log_path,
                        "autostart warning: unable to persist status to settings.json: " + *error);
      }
    }
  }
  if (!readable) refuse(kReadFailed);
  return answer;
}

Json setAutoStartEnabled(AppState& state, const CommandArgs& args,
                         const AutoStartSource& autoStart) {
  const bool enabled = args.boolean("enabled");
  // The registration changes first. If that fails, nothing is saved, and the error is both logged
  // and returned.
  if (auto error = apply_auto_start(*autoStart(), enabled)) {
    append_main_log(state.log_path,
                    "autostart warning: failed to update startup registration (enabled=" +
                        flag(enabled) + "): " + *error);
    refuse(*error);
  }
  // The registration has changed whatever happens below.
  bool writable = false;
  {
    auto settings = state.settings.lock();
    writable = !settings.poisoned();
    if (writable) {
      // A failed write is only logged, because the registration already matches the request; only
      // a poisoned lock turns into a refusal.
      settings->auto_start_enabled = enabled;
      if (auto error = persist_settings(state.settings_path, *settings)) {
        append_main_log(
            state.log_path,
            "autostart warning: startup updated but preference could not be saved: " + *error);
      }
    }
  }
  if (!writable) refuse(kUpdateFailed);
  return enabled;
}

std::shared_ptr<platform::AutoStart> userAutoStart() {
  return platform::user_auto_start();
}

}  // namespace

void register_settings_commands(CommandTable& table) {
  // Uses the current user's own registration.
  register_settings_commands(table, userAutoStart);
}

void register_settings_commands(CommandTable& table, AutoStartSource autoStart) {
  table.add("get_settings", getSettings);
  // These lambdas capture autoStart by value, so every call asks it for a registration afresh.
  table.add("set_settings", [autoStart](AppState& state, const CommandArgs& args) {
    return setSettings(state, args, autoStart);
  });
  table.add("set_default_printer", setDefaultPrinter);
  table.add("set_print_mode", setPrintMode);
  table.add("get_app_version", [](AppState&, const CommandArgs&) { return Json(kAppVersion); });
  table.add("get_auto_start_enabled", [autoStart](AppState& state, const CommandArgs&) {
    return getAutoStartEnabled(state, autoStart);
  });
  table.add("set_auto_start_enabled", [autoStart](AppState& state, const CommandArgs& args) {
    return setAutoStartEnabled(state, args, autoStart);
  });
}

// With no saved preference, the answer is true, and true is saved so that later reads agree. A
// poisoned lock also gives true but saves nothing.
bool resolve_auto_start_preference(AppState& state) {
  auto settings = state.settings.lock();
  if (settings.poisoned()) {
    append_main_log(state.log_path,
                    "autostart warning: unable to read settings lock; using build default.");
    return true;
  }
  if (settings->auto_start_enabled) return *settings->auto_start_enabled;
  settings->auto_start_enabled = true;
  if (auto error = persist_settings(state.settings_path, *settings)) {
    append_main_log(
        state.log_path,
        "autostart warning: unable to persist default preference to settings.json: " + *error);
  }
  return true;
}

void apply_startup_auto_start(AppState& state) {
  apply_startup_auto_start(state, *platform::user_auto_start());
}

void apply_startup_auto_start(AppState& state, platform::AutoStart& registration) {
  // At startup the resolved preference is pushed to the registration. A failure is only logged, so
  // startup goes on.
  const bool enabled = resolve_auto_start_preference(state);
  if (auto error = apply_auto_start(registration, enabled)) {
    append_main_log(state.log_path,
                    "autostart warning: failed to apply startup registration (enabled=" +
                        flag(enabled) + "): " + *error);
  }
}

}  // namespace velmora::host
