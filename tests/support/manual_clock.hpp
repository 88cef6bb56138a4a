#pragma once

#include <atomic>

#include "terminal/runtime/clock.hpp"
#include "terminal/runtime/event_loop.hpp"

namespace velmora::testing {

using runtime::Millis;

// A clock that moves only when the test says so.
class ManualClock final : public runtime::Clock {
 public:
  explicit ManualClock(Millis start = 1'736'900'000'000) : now_(start) {}
  Millis nowMs() const override { return now_.load(); }
  void set(Millis ms) { now_.store(ms); }
  void advance(Millis ms) { now_.fetch_add(ms); }

 private:
  std::atomic<Millis> now_;
};

// An event loop on a manual clock, driven by the test thread: advance() moves time forward timer
// by timer, running each one at its own moment, so hours of service pass in microseconds.
class VirtualTime {
 public:
  explicit VirtualTime(Millis start = 1'736'900'000'000) : clock(start), loop(clock) {}

  // Runs everything due up to now + ms, each timer at its due time, and ends at now + ms.
  void advance(Millis ms);
  // Runs what is ready now.
  std::size_t runReady() { return loop.runReady(); }
  // Runs the loop (without moving time) until pred() holds or realTimeoutMs of real time pass;
  // for answers that come back from worker threads.
  bool runUntil(const std::function<bool()>& pred, int realTimeoutMs = 5000);

  ManualClock clock;
  runtime::EventLoop loop;
};

}  // namespace velmora::testing
