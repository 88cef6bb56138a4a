/*
 * Sends named commands with one JSON argument object to the desktop host through a pluggable
 * transport, running each call on the worker pool and delivering its reply on the event loop. Each
 * named command method funnels into call(), wrapping its argument under a fixed key or sending an
 * empty object.
 */
#include "terminal/runtime/desktop_bridge.hpp"

#include <exception>

namespace velmora::runtime {

// Holds references to the loop and the pool, so both must outlive the bridge.
DesktopBridge::DesktopBridge(BridgeTransport transport, EventLoop& loop, Executor& workers)
    : transport_(std::move(transport)), loop_(loop), workers_(workers) {}

void DesktopBridge::call(std::string command, Json args, Done done) {
  // Even without a host the failure goes through post, so done always runs later on the loop and
  // never inside call().
  if (!transport_) {
    loop_.post([done = std::move(done)] {
      done(BridgeReply::failure("Desktop bridge is not available."));
    });
    return;
  }
  runOffLoop(
      workers_, loop_,
      [transport = transport_, command = std::move(command), args = std::move(args)] {
        // Exceptions thrown by the transport become failure replies, so the job always returns a
        // reply.
        try {
          return transport(command, args);
        } catch (const std::exception& e) {
          return BridgeReply::failure(e.what());
        } catch (...) {
          return BridgeReply::failure("Desktop bridge call failed.");
        }
      },
      std::move(done));
}

void DesktopBridge::getVersion(std::function<void(std::string)> done) {
  // A failed call and a non-string result both yield kFallbackVersion, so done always receives a
  // version string.
  call("get_app_version", Json::object(), [done = std::move(done)](BridgeReply reply) {
    if (reply.ok && reply.value.is_string()) {
      done(reply.value.get<std::string>());
    } else {
      done(kFallbackVersion);
    }
  });
}

void DesktopBridge::getAutoStartEnabled(Done done) {
  call("get_auto_start_enabled", Json::object(), std::move(done));
}
void DesktopBridge::setAutoStartEnabled(bool enabled, Done done) {
  call("set_auto_start_enabled", Json{{"enabled", enabled}}, std::move(done));
}
void DesktopBridge::listPrinters(Done done) {
  call("list_printers", Json::object(), std::move(done));
}
void DesktopBridge::printReceipt(Json payload, Done done) {
  call("print_receipt", Json{{"payload", std::move(payload)}}, std::move(done));
}
void DesktopBridge::getEthernetPrinter(Done done) {
  call("get_ethernet_printer", Json::object(), std::move(done));
}
void DesktopBridge::setEthernetPrinter(Json config, Done done) {
  call("set_ethernet_printer", Json{{"config", std::move(config)}}, std::move(done));
}
void DesktopBridge::testEthernetPrinter(Done done) {
  call("test_ethernet_printer", Json::object(), std::move(done));
}
void DesktopBridge::getSettings(Done done) {
  call("get_settings", Json::object(), std::move(done));
}
void DesktopBridge::setSettings(Json settings, Done done) {
  call("set_settings", Json{{"settings", std::move(settings)}}, std::move(done));
}

}  // namespace velmora::runtime
