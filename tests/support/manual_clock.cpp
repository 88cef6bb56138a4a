/*
 * Drives VirtualTime's loop. advance steps the manual clock from timer to timer, and runUntil
 * polls the loop against real time.
 */
#include "tests/support/manual_clock.hpp"

#include <chrono>
#include <thread>

namespace velmora::testing {

void VirtualTime::advance(Millis ms) {
  const Millis target = clock.nowMs() + ms;
  loop.runReady();
  for (;;) {
    auto due = loop.nextTimerDue();
    if (!due || *due > target) break;
    // A due time already behind the clock leaves it alone, so time never moves backwards.
    if (*due > clock.nowMs()) clock.set(*due);
    loop.runReady();
  }
  clock.set(target);
  loop.runReady();
}

bool VirtualTime::runUntil(const std::function<bool()>& pred, int realTimeoutMs) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(realTimeoutMs);
  for (;;) {
    loop.runReady();
    if (pred()) return true;
    if (std::chrono::steady_clock::now() >= deadline) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
}

}  // namespace velmora::testing
