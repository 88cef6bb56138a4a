#pragma once

#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <future>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>
#include <type_traits>
#include <utility>

#include "terminal/runtime/clock.hpp"

namespace velmora::runtime {

// The terminal's single event loop: one thread owns every piece of terminal state, and everything
// else reaches it by posting a task. Timers read the injected clock, so a test can drive the loop
// in virtual time with runReady() after moving a manual clock.
class EventLoop {
 public:
  using Task = std::function<void()>;
  using TimerId = std::uint64_t;

  explicit EventLoop(const Clock& clock);
  EventLoop(const EventLoop&) = delete;
  EventLoop& operator=(const EventLoop&) = delete;

  const Clock& clock() const { return clock_; }
  Millis now() const { return clock_.nowMs(); }

  // Thread-safe. Tasks run in the order they were posted.
  void post(Task task);
  // Thread-safe. A delay below zero counts as zero; timers due at the same moment run in the
  // order they were set.
  TimerId setTimeout(Millis delayMs, Task task);
  TimerId setInterval(Millis periodMs, Task task);
  // Thread-safe; a timer cleared from the loop thread never runs afterwards.
  void clearTimer(TimerId id);

  // Runs on the calling thread until stop(); that thread becomes the loop thread.
  void run();
  void stop();
  bool inLoopThread() const;

  // Runs what is ready now (posted tasks, then timers due at the clock's time, again until
  // nothing is left) without waiting. Returns how many callbacks ran. Used by tests and run().
  std::size_t runReady();
  std::optional<Millis> nextTimerDue() const;
  std::size_t pendingTimers() const;

  // Posts f and returns a future for its result: how other threads (the UI server) ask the loop
  // for something.
  template <class F>
  auto invoke(F f) -> std::future<std::invoke_result_t<F>> {
    using R = std::invoke_result_t<F>;
    auto promise = std::make_shared<std::promise<R>>();
    auto future = promise->get_future();
    post([promise, f = std::move(f)]() mutable {
      try {
        if constexpr (std::is_void_v<R>) {
          f();
          promise->set_value();
        } else {
          promise->set_value(f());
        }
      } catch (...) {
        promise->set_exception(std::current_exception());
      }
    });
    return future;
  }

 private:
  struct Timer {
    Task task;
    Millis period = 0;  // 0: one-shot
  };
  using TimerKey = std::pair<Millis, TimerId>;  // (due, id): ids grow, so ties keep set order

  TimerId addTimer(Millis delayMs, Millis periodMs, Task task);
  bool runOneTask();
  bool runOneTimer();
  static void runGuarded(Task& task);

  const Clock& clock_;
  mutable std::mutex mutex_;
  std::condition_variable wake_;
  std::deque<Task> tasks_;
  std::map<TimerKey, Timer> timers_;
  std::map<TimerId, Millis> dueById_;
  TimerId nextId_ = 1;
  bool stopped_ = false;
  std::thread::id loopThread_;
};

}  // namespace velmora::runtime
