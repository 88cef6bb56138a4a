/*
 * Fans events out to server-sent-event subscribers under one hub mutex, which also guards each
 * subscription's queue and ended flag. publish formats the event once, appends it to every live
 * subscriber's queue and wakes that subscriber. wait blocks on the subscription's condition
 * variable with the same mutex and then drains the queue. The hub keeps raw pointers to
 * subscriptions, which remove themselves in their destructors, so a subscription must not outlive
 * its hub.
 */
#include "host/ui/push_hub.hpp"

#include <algorithm>

namespace velmora::host {

PushHub::PushHub(std::size_t max_subscribers, std::size_t max_pending)
    : maxSubscribers_(max_subscribers), maxPending_(max_pending) {}

PushHub::~PushHub() {
  close();
}

std::shared_ptr<PushHub::Subscription> PushHub::subscribe() {
  std::lock_guard lock(mutex_);
  if (closed_ || subscriptions_.size() >= maxSubscribers_) return nullptr;
  auto subscription = std::make_shared<Subscription>(*this);
  subscriptions_.push_back(subscription.get());
  return subscription;
}

void PushHub::publish(std::string_view event, std::string_view data) {
  // Formatted before taking the lock, so the work under the mutex is only queueing copies.
  const std::string text = format_server_sent_event(event, data);
  std::lock_guard lock(mutex_);
  for (Subscription* s : subscriptions_) {
    if (s->ended_) continue;
    // With max_pending 2, a third unread event ends the subscriber and drops its queue instead of
    // being added; an ended subscriber gets nothing more.
    if (s->pending_.size() >= maxPending_) {
      s->ended_ = true;
      s->pending_.clear();
    } else {
      s->pending_.push_back(text);
    }
    // Woken even when just ended, so a blocked wait returns Ended at once.
    s->wake_.notify_all();
  }
}

void PushHub::close() {
  std::lock_guard lock(mutex_);
  // Later subscribe calls see closed_ and return null. Existing subscriptions stay listed until
  // they are destroyed.
  closed_ = true;
  for (Subscription* s : subscriptions_) {
    s->ended_ = true;
    s->wake_.notify_all();
  }
}

std::size_t PushHub::subscribers() const {
  std::lock_guard lock(mutex_);
  return subscriptions_.size();
}

void PushHub::remove(Subscription* subscription) {
  std::lock_guard lock(mutex_);
  subscriptions_.erase(std::remove(subscriptions_.begin(), subscriptions_.end(), subscription),
                       subscriptions_.end());
}

PushHub::Subscription::~Subscription() {
  hub_.remove(this);
}

PushHub::Subscription::Wait PushHub::Subscription::wait(std::chrono::milliseconds timeout,
                                                        std::string& out) {
  std::unique_lock lock(hub_.mutex_);
  // The predicate covers spurious wake-ups and events that were queued before the wait began.
  wake_.wait_for(lock, timeout, [this] { return ended_ || !pending_.empty(); });
  // Ended takes precedence over queued events. Overflow clears the queue, but close does not, so
  // events still pending at close are never delivered.
  if (ended_) return Wait::Ended;
  if (pending_.empty()) return Wait::Idle;
  for (auto& text : pending_) out += text;
  pending_.clear();
  return Wait::Events;
}

std::string format_server_sent_event(std::string_view event, std::string_view data) {
  std::string out = "event: ";
  for (char c : event) {
    if (c != '\r' && c != '\n') out.push_back(c);
  }
  out += "\ndata: ";
  for (std::size_t i = 0; i < data.size(); ++i) {
    const char c = data[i];
    if (c == '\r' || c == '\n') {
      // CRLF counts as one break, so "a\r\nb" gives "data: a\ndata: b". A lone CR or LF also
      // starts a new data line.
      if (c == '\r' && i + 1 < data.size() && data[i + 1] == '\n') ++i;
      out += "\ndata: ";
    } else {
      out.push_back(c);
    }
  }
  out += "\n\n";
  return out;
}

}  // namespace velmora::host
