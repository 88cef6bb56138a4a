/*
 * Wraps the desktop bridge's settings commands so that callers get either a value or nothing,
 * never a raw reply. The app_settings load and save are built on top of the two whole-record
 * calls. Outside the desktop host, each function answers through its callback at once, before
 * returning. Otherwise the answer comes in the bridge's reply callback. Saving is a read followed
 * by a write, so a failed read means nothing is written.
 */
#include "terminal/state/native_settings.hpp"

namespace velmora::state {

void getNativeSettings(runtime::DesktopBridge& bridge, NativeSettingsDone done) {
  if (!bridge.isDesktop()) {
    done(std::nullopt);
    return;
  }
  // Both conditions must hold: a reply that succeeded but carries an array or a scalar is treated
  // like a failure.
  bridge.getSettings([done = std::move(done)](runtime::BridgeReply reply) {
    if (reply.ok && reply.value.is_object()) {
      done(std::move(reply.value));
    } else {
      done(std::nullopt);
    }
  });
}

void setNativeSettings(runtime::DesktopBridge& bridge, Json settings,
                       std::function<void(bool)> done) {
  if (!bridge.isDesktop()) {
    done(false);
    return;
  }
  // Only reply.ok reaches the caller; any value the host sends back with its answer is dropped.
  bridge.setSettings(std::move(settings),
                     [done = std::move(done)](runtime::BridgeReply reply) { done(reply.ok); });
}

void loadAppSettingsFromNative(runtime::DesktopBridge& bridge, NativeSettingsDone done) {
  getNativeSettings(bridge, [done = std::move(done)](std::optional<Json> native) {
    if (native && native->contains("app_settings") && (*native)["app_settings"].is_object()) {
      done(std::move((*native)["app_settings"]));
    } else {
      done(std::nullopt);
    }
  });
}

void saveAppSettingsToNative(runtime::DesktopBridge& bridge, const AppSettings& settings,
                             std::function<void(bool)> done) {
  // The whole record as it is now: two quick changes may reach the host in either order, and
  // each must carry a complete record.
  Json appSettings = toJson(settings);
  // The bridge is captured by reference, so it must outlive the pending read and the write that
  // follows it.
  getNativeSettings(bridge, [&bridge, appSettings = std::move(appSettings),
                             done = std::move(done)](std::optional<Json> native) mutable {
    if (!native) {
      done(false);
      return;
    }
    (*native)["app_settings"] = std::move(appSettings);
    setNativeSettings(bridge, std::move(*native), std::move(done));
  });
}

}  // namespace velmora::state
