/*
 * Runs posted tasks and clock-driven timers on one thread. A mutex guards the task queue, the
 * timer map ordered by (due, id) and the id-to-due index; callbacks run with the mutex released,
 * so they may post, set or clear timers. run() alternates runReady() with sleeping on the
 * condition variable until the next due time or a wake-up from post, addTimer or stop.
 */
#include "terminal/runtime/event_loop.hpp"

#include <chrono>
#include <exception>

#include "terminal/runtime/console.hpp"

namespace velmora::runtime {

// The constructing thread counts as the loop thread until run() claims the thread that calls it.
EventLoop::EventLoop(const Clock& clock) : clock_(clock), loopThread_(std::this_thread::get_id()) {}

void EventLoop::post(Task task) {
  {
    std::lock_guard lock(mutex_);
    tasks_.push_back(std::move(task));
  }
  wake_.notify_one();
}

EventLoop::TimerId EventLoop::setTimeout(Millis delayMs, Task task) {
  return addTimer(delayMs, 0, std::move(task));
}

EventLoop::TimerId EventLoop::setInterval(Millis periodMs, Task task) {
  // A period below 1 becomes 1, since a period of 0 marks a one-shot timer.
  return addTimer(periodMs, periodMs < 1 ? 1 : periodMs, std::move(task));
}

EventLoop::TimerId EventLoop::addTimer(Millis delayMs, Millis periodMs, Task task) {
  const Millis due = clock_.nowMs() + (delayMs < 0 ? 0 : delayMs);
  TimerId id;
  {
    std::lock_guard lock(mutex_);
    id = nextId_++;
    timers_.emplace(TimerKey{due, id}, Timer{std::move(task), periodMs});
    // dueById_ lets clearTimer rebuild the (due, id) key without scanning timers_.
    dueById_.emplace(id, due);
  }
  wake_.notify_one();
  return id;
}

void EventLoop::clearTimer(TimerId id) {
  std::lock_guard lock(mutex_);
  auto it = dueById_.find(id);
  // An unknown, already fired or already cleared id is ignored.
  if (it == dueById_.end()) return;
  timers_.erase(TimerKey{it->second, id});
  dueById_.erase(it);
}

void EventLoop::runGuarded(Task& task) {
  // A failed callback is reported and the loop goes on: the till never stops for one error.
  try {
    task();
  } catch (const std::exception& e) {
    consoleError("[loop] task failed:", e.what());
  } catch (...) {
    consoleError("[loop] task failed:", "unknown error");
  }
}

bool EventLoop::runOneTask() {
  Task task;
  {
    std::lock_guard lock(mutex_);
    if (tasks_.empty()) return false;
    task = std::move(tasks_.front());
    tasks_.pop_front();
  }
  runGuarded(task);
  return true;
}

bool EventLoop::runOneTimer() {
  Task task;
  {
    std::lock_guard lock(mutex_);
    if (timers_.empty()) return false;
    auto it = timers_.begin();
    const Millis now = clock_.nowMs();
    if (it->first.first > now) return false;
    const TimerId id = it->first.second;
    Timer timer = std::move(it->second);
    timers_.erase(it);
    dueById_.erase(id);
    if (timer.period > 0) {
      // Re-armed before it runs, so the callback may clear its own interval.
      const Millis next = now + timer.period;
      // The next due counts from now, not the old due: period 100, due 1000, run at 1250 gives
      // 1350, with no catch-up runs; the task is copied because the original moves into the new
      // entry.
      task = timer.task;
      timers_.emplace(TimerKey{next, id}, Timer{std::move(timer.task), timer.period});
      dueById_.emplace(id, next);
    } else {
      task = std::move(timer.task);
    }
  }
  runGuarded(task);
  return true;
}

std::size_t EventLoop::runReady() {
  std::size_t ran = 0;
  for (;;) {
    bool any = false;
    // Posted tasks first, then due timers, as an event loop drains its microtasks before timers.
    while (runOneTask()) {
      ++ran;
      any = true;
    }
    // Only one timer per pass, so tasks it posts run before the next due timer; with a manual
    // clock this ends because a re-armed interval is due strictly later.
    if (runOneTimer()) {
      ++ran;
      any = true;
    }
    if (!any) return ran;
  }
}

std::optional<Millis> EventLoop::nextTimerDue() const {
  std::lock_guard lock(mutex_);
  if (timers_.empty()) return std::nullopt;
  return timers_.begin()->first.first;
}

std::size_t EventLoop::pendingTimers() const {
  std::lock_guard lock(mutex_);
  return timers_.size();
}

void EventLoop::run() {
  {
    std::lock_guard lock(mutex_);
    loopThread_ = std::this_thread::get_id();
    stopped_ = false;
  }
  for (;;) {
    runReady();
    std::unique_lock lock(mutex_);
    if (stopped_) return;
    if (!tasks_.empty()) continue;
    if (timers_.empty()) {
      wake_.wait(lock, [this] { return stopped_ || !tasks_.empty() || !timers_.empty(); });
    } else {
      // post and addTimer notify, so a new task or an earlier timer cuts this wait short; the loop
      // rechecks everything after any wake.
      const Millis wait = timers_.begin()->first.first - clock_.nowMs();
      if (wait > 0) {
        wake_.wait_for(lock, std::chrono::milliseconds(wait));
      }
    }
  }
}

void EventLoop::stop() {
  {
    std::lock_guard lock(mutex_);
    stopped_ = true;
  }
  wake_.notify_all();
}

bool EventLoop::inLoopThread() const {
  std::lock_guard lock(mutex_);
  return loopThread_ == std::this_thread::get_id();
}

}  // namespace velmora::runtime
