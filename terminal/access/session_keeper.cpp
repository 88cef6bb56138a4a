/*
 * Ties the cash session held in the store to the authenticated user through event-loop timers.
 * followStore subscribes to the store and starts or stops the keeper as the user changes. start
 * arms a repeating poll and a one-shot inactivity timer, then does a full refresh. activity rearms
 * the inactivity timer and refreshes at most once per spacing interval. The timer and subscription
 * lambdas capture this, so the destructor releases them before the keeper goes away.
 */
#include "terminal/access/session_keeper.hpp"

#include <exception>

namespace velmora::access {

SessionKeeper::SessionKeeper(runtime::EventLoop& loop, CashSessions& sessions,
                             state::AppStore& store)
    : loop_(loop), sessions_(sessions), store_(store) {}

SessionKeeper::~SessionKeeper() {
  if (subscription_) store_.unsubscribe(subscription_);
  clearTimers();
}

void SessionKeeper::followStore() {
  // Subscribes only once, so a second call just re-evaluates the current state.
  if (!subscription_) subscription_ = store_.subscribe([this] { onStoreChanged(); });
  onStoreChanged();
}

void SessionKeeper::onStoreChanged() {
  const auto& user = store_.user();
  const bool authenticated = store_.isAuthenticated() && user.has_value();
  if (!authenticated) {
    if (running()) stop();
    return;
  }
  // The same user already running keeps its timers as they are; a different user id restarts with
  // fresh timers.
  if (running() && user_->id == user->id) return;
  start(*user);
}

void SessionKeeper::start(const data::User& user) {
  clearTimers();
  user_ = user;
  // Counts the start as the last activity refresh, so activity within the spacing after start does
  // not refresh again.
  lastActivityRefresh_ = loop_.now();
  pollTimer_ = loop_.setInterval(SESSION_KEEPER_POLL_MS, [this] { poll(); });
  restartInactivityTimer();
  refresh(EnsureOptions{true, true});
}

void SessionKeeper::stop() {
  clearTimers();
  user_.reset();
  if (store_.currentSession()) store_.setCurrentSession(std::nullopt);
}

void SessionKeeper::activity() {
  if (!running()) return;
  restartInactivityTimer();
  const Millis now = loop_.now();
  // Example: with the 45 000 ms spacing, activity 30 s after the last refresh only rearms the
  // timer, while activity at 50 s also refreshes.
  if (now - lastActivityRefresh_ < SESSION_ACTIVITY_TOUCH_SPACING_MS) return;
  lastActivityRefresh_ = now;
  refresh(EnsureOptions{true, true});
}

void SessionKeeper::refresh(EnsureOptions options) {
  if (!user_) return;
  try {
    // The user may log out while the keeper works: keep a copy.
    const data::User user = *user_;
    auto session = sessions_.ensureActiveSession(user, options);
    // Stored only if the same user is still kept after the call; a logout or user switch during it
    // leaves the store alone.
    if (user_ && user_->id == user.id) store_.setCurrentSession(std::move(session));
  } catch (const std::exception&) {
    // Ignored: the next poll or activity tries again.
  }
}

void SessionKeeper::poll() {
  refresh(EnsureOptions{false, false});
}

void SessionKeeper::inactivityElapsed() {
  // The one-shot timer has fired, so its id is dropped first to keep later clears from targeting a
  // spent timer.
  inactivityTimer_ = 0;
  if (!user_) return;
  try {
    sessions_.closeActiveSession(*user_, close_reason::kInactivity);
  } catch (const std::exception&) {
    // Ignored, as every failure of the keeper.
  }
  // Cleared even when the close threw. user_ and the poll timer are kept, so the user stays logged
  // in.
  store_.setCurrentSession(std::nullopt);
}

void SessionKeeper::restartInactivityTimer() {
  if (inactivityTimer_) loop_.clearTimer(inactivityTimer_);
  inactivityTimer_ = loop_.setTimeout(SESSION_INACTIVITY_MS, [this] { inactivityElapsed(); });
}

void SessionKeeper::clearTimers() {
  if (pollTimer_) loop_.clearTimer(pollTimer_);
  if (inactivityTimer_) loop_.clearTimer(inactivityTimer_);
  // Zeroed so later checks treat both timers as absent.
  pollTimer_ = inactivityTimer_ = 0;
}

}  // namespace velmora::access
