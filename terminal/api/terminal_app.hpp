#pragma once

#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

#include "terminal/api/access_context.hpp"
#include "terminal/api/action_table.hpp"
#include "terminal/runtime/clock.hpp"
#include "terminal/runtime/desktop_bridge.hpp"
#include "terminal/runtime/event_loop.hpp"
#include "terminal/runtime/worker_pool.hpp"

namespace velmora::api {

struct TerminalConfig {
  std::filesystem::path dataDir;    // where the terminal's databases live
  runtime::BridgeTransport bridge;  // the host's command table; empty outside the desktop host
  const runtime::Clock* clock = nullptr;  // nullptr: the system clock
  std::size_t workerThreads = 4;
};

// A change the screens should know about at once (state refresh, toast), sent on the push channel.
using PushSink = std::function<void(const std::string& event, const Json& data)>;

// The terminal half as one object: its loop thread, its workers, its bridge to the host and the
// action table the screens call. Areas register their actions in registerActions().
class TerminalApp {
 public:
  explicit TerminalApp(TerminalConfig config);
  ~TerminalApp();
  TerminalApp(const TerminalApp&) = delete;
  TerminalApp& operator=(const TerminalApp&) = delete;

  // Opens what the terminal needs and starts the loop thread.
  void start();
  // Stops the loop thread and the workers; idempotent.
  void stop();

  // Any thread: runs the action on the loop; done is called once, on the loop thread.
  void callAction(const std::string& name, Json input, Reply done);
  void setPushSink(PushSink sink);
  void push(const std::string& event, const Json& data);

  runtime::EventLoop& loop() { return loop_; }
  runtime::Executor& workers() { return workers_; }
  runtime::DesktopBridge& bridge() { return bridge_; }
  ActionTable& actions() { return actions_; }
  // The data, the logged-in state, login and cash sessions; null without a data folder.
  AccessContext* access() { return access_.get(); }
  const TerminalConfig& config() const { return config_; }

 private:
  void registerActions();

  TerminalConfig config_;
  runtime::SystemClock systemClock_;
  runtime::EventLoop loop_;
  runtime::WorkerPool workers_;
  runtime::DesktopBridge bridge_;
  std::unique_ptr<AccessContext> access_;
  ActionTable actions_;
  PushSink pushSink_;
  std::mutex pushMutex_;
  std::thread loopThread_;
};

}  // namespace velmora::api
