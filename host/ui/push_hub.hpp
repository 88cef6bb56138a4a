#pragma once

#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <deque>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

namespace velmora::host {

// The push channel's subscribers and their pending events, formatted as server-sent events.
// Bounded twice: at most `max_subscribers` at once (each holds one server thread), and at most
// `max_pending` events waiting for one subscriber; a subscriber that falls that far behind is
// dropped and its client reconnects.
class PushHub {
 public:
  PushHub(std::size_t max_subscribers, std::size_t max_pending);
  ~PushHub();
  PushHub(const PushHub&) = delete;
  PushHub& operator=(const PushHub&) = delete;

  class Subscription;

  // Nothing when the hub is full or closed. The slot is freed when the subscription is destroyed.
  std::shared_ptr<Subscription> subscribe();

  // Any thread. `data` is one line of JSON.
  void publish(std::string_view event, std::string_view data);

  // Ends every subscription (their waits return at once) and refuses new ones.
  void close();

  std::size_t subscribers() const;

 private:
  friend class Subscription;
  void remove(Subscription* subscription);

  const std::size_t maxSubscribers_;
  const std::size_t maxPending_;
  mutable std::mutex mutex_;
  std::vector<Subscription*> subscriptions_;
  bool closed_ = false;
};

class PushHub::Subscription {
 public:
  explicit Subscription(PushHub& hub) : hub_(hub) {}
  ~Subscription();
  Subscription(const Subscription&) = delete;
  Subscription& operator=(const Subscription&) = delete;

  enum class Wait { Events, Idle, Ended };
  // Waits up to `timeout` for events and moves them all, formatted, into `out`. Ended: the hub
  // closed or this subscriber fell too far behind.
  Wait wait(std::chrono::milliseconds timeout, std::string& out);

 private:
  friend class PushHub;
  PushHub& hub_;
  std::condition_variable wake_;
  std::deque<std::string> pending_;  // guarded by hub_.mutex_
  bool ended_ = false;               // guarded by hub_.mutex_
};

// One event in the server-sent events format ("event: NAME\ndata: DATA\n\n"). Line breaks in the
// name or the data can't start a forged event: they are dropped from the name and split the data
// into several data lines.
std::string format_server_sent_event(std::string_view event, std::string_view data);

}  // namespace velmora::host
