#pragma once

#include <optional>
#include <string>

#include "terminal/access/cash_sessions.hpp"
#include "terminal/runtime/event_loop.hpp"
#include "terminal/state/app_store.hpp"

namespace velmora::access {

// Keeps the logged-in user's cash session current for as long as someone is authenticated: a
// check at start, a poll every minute (which never opens a session), a refresh on activity at most
// every 45 s, and a close after six hours without any activity, which leaves the user logged in.
// Failures are ignored: the next poll or activity tries again.
class SessionKeeper {
 public:
  SessionKeeper(runtime::EventLoop& loop, CashSessions& sessions, state::AppStore& store);
  ~SessionKeeper();
  SessionKeeper(const SessionKeeper&) = delete;
  SessionKeeper& operator=(const SessionKeeper&) = delete;

  // Starts, restarts or stops with the store's authenticated user, now and on every change.
  void followStore();

  void start(const data::User& user);
  void stop();
  // A pointer press, touch, key press or wheel event anywhere on the page.
  void activity();

  bool running() const { return user_.has_value(); }

 private:
  void onStoreChanged();
  void refresh(EnsureOptions options);
  void poll();
  void inactivityElapsed();
  void restartInactivityTimer();
  void clearTimers();

  runtime::EventLoop& loop_;
  CashSessions& sessions_;
  state::AppStore& store_;
  std::optional<data::User> user_;
  runtime::EventLoop::TimerId pollTimer_ = 0;
  runtime::EventLoop::TimerId inactivityTimer_ = 0;
  Millis lastActivityRefresh_ = 0;
  int subscription_ = 0;
};

}  // namespace velmora::access
