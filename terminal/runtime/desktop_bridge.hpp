#pragma once

#include <functional>
#include <string>

#include "terminal/runtime/json.hpp"
#include "terminal/runtime/worker_pool.hpp"

namespace velmora::runtime {

// The answer of one host command: its JSON result, or the host's error message.
struct BridgeReply {
  bool ok = false;
  Json value;         // the result when ok
  std::string error;  // the message when not ok

  static BridgeReply success(Json v) { return BridgeReply{true, std::move(v), {}}; }
  static BridgeReply failure(std::string message) {
    return BridgeReply{false, nullptr, std::move(message)};
  }
};

// Calls one host command by name with one JSON object and blocks until it answers. The
// executable wires it to the host's command table; tests give a fake.
using BridgeTransport = std::function<BridgeReply(const std::string& command, const Json& args)>;

// The terminal's only way to the host. Calls run on the worker pool (a print may take seconds)
// and their answers come back on the event loop.
class DesktopBridge {
 public:
  static constexpr const char* kFallbackVersion = "2.3.0";

  // An empty transport means the terminal runs outside the desktop host.
  DesktopBridge(BridgeTransport transport, EventLoop& loop, Executor& workers);

  bool isDesktop() const { return static_cast<bool>(transport_); }

  using Done = std::function<void(BridgeReply)>;
  void call(std::string command, Json args, Done done);

  void getVersion(std::function<void(std::string)> done);
  void getAutoStartEnabled(Done done);
  void setAutoStartEnabled(bool enabled, Done done);
  void listPrinters(Done done);
  void printReceipt(Json payload, Done done);
  void getEthernetPrinter(Done done);
  void setEthernetPrinter(Json config, Done done);
  void testEthernetPrinter(Done done);
  void getSettings(Done done);
  void setSettings(Json settings, Done done);

 private:
  BridgeTransport transport_;
  EventLoop& loop_;
  Executor& workers_;
};

}  // namespace velmora::runtime
