/*
 * Runs submitted jobs on a fixed set of threads that share one mutex-guarded queue and one
 * condition variable. submit appends a job and wakes one thread, and each worker takes jobs in
 * submission order. shutdown sets the stop flag, wakes every thread and joins them.
 */
#include "terminal/runtime/worker_pool.hpp"

#include <exception>

#include "terminal/runtime/console.hpp"

namespace velmora::runtime {

WorkerPool::WorkerPool(std::size_t threads) {
  // With zero threads every submitted job would wait forever, so at least one thread is started.
  if (threads == 0) threads = 1;
  threads_.reserve(threads);
  for (std::size_t i = 0; i < threads; ++i) threads_.emplace_back([this] { workerMain(); });
}

WorkerPool::~WorkerPool() {
  shutdown();
}

void WorkerPool::submit(std::function<void()> work) {
  {
    std::lock_guard lock(mutex_);
    if (stopping_) return;
    queue_.push_back(std::move(work));
  }
  wake_.notify_one();
}

void WorkerPool::shutdown() {
  {
    std::lock_guard lock(mutex_);
    // A second call, such as the destructor's after an explicit shutdown, finds no threads left
    // and returns at once.
    if (stopping_ && threads_.empty()) return;
    stopping_ = true;
  }
  wake_.notify_all();
  for (auto& t : threads_) {
    if (t.joinable()) t.join();
  }
  threads_.clear();
}

void WorkerPool::workerMain() {
  for (;;) {
    std::function<void()> work;
    {
      std::unique_lock lock(mutex_);
      wake_.wait(lock, [this] { return stopping_ || !queue_.empty(); });
      // The queue can be empty here only once stopping is set, so a worker runs every queued job
      // before it exits.
      if (queue_.empty()) return;
      work = std::move(queue_.front());
      queue_.pop_front();
    }
    // A job that throws is logged and the loop goes on, so one failure does not end the worker
    // thread.
    try {
      work();
    } catch (const std::exception& e) {
      consoleError("[worker] job failed:", e.what());
    } catch (...) {
      consoleError("[worker] job failed:", "unknown error");
    }
  }
}

}  // namespace velmora::runtime
