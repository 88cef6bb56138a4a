/*
 * Owns the event loop, the worker pool, the bridge, the action table and, when a data folder is
 * given, the access context. Actions are registered at construction. start posts the access
 * start-up as the first loop task, then runs the loop on its own thread. callAction moves every
 * call onto the loop, and push forwards events to a sink under a mutex, since the sink may be set
 * from another thread.
 */
#include "terminal/api/terminal_app.hpp"

#include "terminal/api/app_actions.hpp"
#include "terminal/api/auth_actions.hpp"
#include "terminal/api/session_actions.hpp"
#include "terminal/api/settings_actions.hpp"

namespace velmora::api {

TerminalApp::TerminalApp(TerminalConfig config)
    : config_(std::move(config)),
      loop_(config_.clock ? *config_.clock : systemClock_),
      workers_(config_.workerThreads),
      bridge_(config_.bridge, loop_, workers_) {
  // Without a data folder only the app.* actions exist, and any auth, session or settings name
  // gets the 404 from dispatch.
  if (!config_.dataDir.empty()) {
    access_ = std::make_unique<AccessContext>(config_.dataDir, loop_, bridge_);
  }
  registerActions();
}

TerminalApp::~TerminalApp() {
  stop();
}

void TerminalApp::registerActions() {
  registerAppActions(actions_, *this);
  if (access_) {
    registerAuthActions(actions_, *access_);
    registerSessionActions(actions_, *access_);
    registerSettingsActions(actions_, *access_);
  }
}

void TerminalApp::start() {
  // A second start while the thread exists does nothing.
  if (loopThread_.joinable()) return;
  if (access_) {
    // The first task of the loop: every action posted afterwards sees the restored state.
    loop_.post([this] {
      access_->startUp();
      // Store changes after start-up push the fresh auth state; changes made inside startUp come
      // before the subscription and push nothing.
      access_->store().subscribe([this] { push("auth.state", authStateView(access_->store())); });
    });
  }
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
  // The name, input and reply are captured into the task, so the table is only touched on the loop
  // thread.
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
