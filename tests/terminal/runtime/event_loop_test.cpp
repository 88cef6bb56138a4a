/*
 * Tests the event loop's timers, posted tasks and cross-thread calls, mostly on VirtualTime, where
 * time moves only when advance, runReady or runUntil is called. The tests show that timers fire at
 * their virtual due moment, that timers due together run in the order they were set, that an
 * interval can cancel itself from its own callback and that a throwing task does not stop later
 * tasks. One test runs a real loop on its own thread with SystemClock. Another checks that
 * runOffLoop does work on a pool thread and hands the result back on the loop thread.
 */
#include "terminal/runtime/event_loop.hpp"

#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <thread>
#include <vector>

#include "terminal/runtime/worker_pool.hpp"
#include "tests/support/manual_clock.hpp"

namespace velmora {
namespace {

using testing::VirtualTime;

TEST(EventLoop, TimersRunAtTheirVirtualMomentInOrder) {
  VirtualTime vt(1000);
  std::vector<std::string> seen;
  vt.loop.setTimeout(500, [&] { seen.push_back("b@" + std::to_string(vt.clock.nowMs())); });
  vt.loop.setTimeout(100, [&] { seen.push_back("a@" + std::to_string(vt.clock.nowMs())); });
  vt.loop.setTimeout(500, [&] { seen.push_back("c@" + std::to_string(vt.clock.nowMs())); });
  // At 1499 only the timer due at 1100 has run. One more millisecond makes both timers due at
  // 1500, and they run in set order.
  vt.advance(499);
  EXPECT_EQ(seen, (std::vector<std::string>{"a@1100"}));
  vt.advance(1);
  EXPECT_EQ(seen, (std::vector<std::string>{"a@1100", "b@1500", "c@1500"}));
}

TEST(EventLoop, IntervalRepeatsUntilClearedEvenFromItsOwnCallback) {
  VirtualTime vt(0);
  int runs = 0;
  // Declared first so the callback, capturing by reference, sees the id assigned below.
  runtime::EventLoop::TimerId id = 0;
  id = vt.loop.setInterval(60'000, [&] {
    if (++runs == 3) vt.loop.clearTimer(id);
  });
  // Six hours would allow 360 runs, but the third run clears the interval.
  vt.advance(6 * 3'600'000);
  EXPECT_EQ(runs, 3);
  EXPECT_EQ(vt.loop.pendingTimers(), 0u);
}

TEST(EventLoop, ClearedTimerNeverRuns) {
  VirtualTime vt;
  bool ran = false;
  auto id = vt.loop.setTimeout(10, [&] { ran = true; });
  vt.loop.clearTimer(id);
  vt.advance(100);
  EXPECT_FALSE(ran);
}

TEST(EventLoop, AFailingTaskDoesNotStopTheLoop) {
  VirtualTime vt;
  bool after = false;
  vt.loop.post([] { throw std::runtime_error("boom"); });
  vt.loop.post([&] { after = true; });
  vt.runReady();
  EXPECT_TRUE(after);
}

TEST(EventLoop, RealLoopThreadAnswersInvokeAndRunsTimers) {
  runtime::SystemClock clock;
  runtime::EventLoop loop(clock);
  std::thread thread([&] { loop.run(); });
  auto id = loop.invoke([&] { return loop.inLoopThread(); }).get();
  EXPECT_TRUE(id);
  std::atomic<bool> fired{false};
  loop.setTimeout(5, [&] { fired = true; });
  // Polls for at most 500 × 2 ms = 1 s for the real timer.
  for (int i = 0; i < 500 && !fired; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(2));
  EXPECT_TRUE(fired);
  EXPECT_FALSE(loop.inLoopThread());
  loop.stop();
  thread.join();
}

TEST(WorkerPool, ResultComesBackOnTheLoop) {
  VirtualTime vt;
  runtime::WorkerPool pool(2);
  std::thread::id workerThread, doneThread;
  int result = 0;
  runtime::runOffLoop(
      pool, vt.loop,
      [&] {
        workerThread = std::this_thread::get_id();
        return 42;
      },
      [&](int r) {
        doneThread = std::this_thread::get_id();
        result = r;
      });
  // result != 0 serves as the done flag because the work returns 42.
  ASSERT_TRUE(vt.runUntil([&] { return result != 0; }));
  EXPECT_EQ(result, 42);
  EXPECT_NE(workerThread, std::this_thread::get_id());
  EXPECT_EQ(doneThread, std::this_thread::get_id());
}

}  // namespace
}  // namespace velmora
