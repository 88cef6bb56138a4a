#include "terminal/api/terminal_app.hpp"

#include "terminal/api/app_actions.hpp"

namespace velmora::api {

TerminalApp::TerminalApp(TerminalConfig config)
    : config_(std::move(config)),
      loop_(config_.clock ? *config_.clock : systemClock_),
      workers_(config_.workerThreads),
      bridge_(config_.bridge, loop_, workers_) {
  registerActions();
}

TerminalApp::~TerminalApp() {
  stop();
}

void TerminalApp::registerActions() {
  registerAppActions(actions_, *this);
}

void TerminalApp::start() {
  if (loopThread_.joinable()) return;
  loopThread_ = std::thread([this] { loop_.run(); });
}

void TerminalApp::stop() {
  if (loopThread_.joinable()) {
    loop_.stop();
    loopThread_.join();
  }
  workers_.shutdown();
}

void TerminalApp::callAction(const std::string& name, Json input, Reply done) {
  loop_.post([this, name, input = std::move(input), done = std::move(done)]() mutable {
    actions_.dispatch(name, input, std::move(done));
  });
}

void TerminalApp::setPushSink(PushSink sink) {
  std::lock_guard lock(pushMutex_);
  pushSink_ = std::move(sink);
}

void TerminalApp::push(const std::string& event, const Json& data) {
  std::lock_guard lock(pushMutex_);
  if (pushSink_) pushSink_(event, data);
}

}  // namespace velmora::api
