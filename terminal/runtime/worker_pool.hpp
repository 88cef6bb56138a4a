#pragma once

#include <condition_variable>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>
#include <type_traits>
#include <utility>
#include <vector>

#include "terminal/runtime/event_loop.hpp"

namespace velmora::runtime {

// Where blocking work (a host command, an HTTP request, decoding a big image) runs, so that the
// event loop never waits on a printer or the network.
class Executor {
 public:
  virtual ~Executor() = default;
  virtual void submit(std::function<void()> work) = 0;
};

class WorkerPool final : public Executor {
 public:
  explicit WorkerPool(std::size_t threads = 4);
  ~WorkerPool() override;
  WorkerPool(const WorkerPool&) = delete;
  WorkerPool& operator=(const WorkerPool&) = delete;

  void submit(std::function<void()> work) override;
  // Finishes the queued work and joins the threads; later submissions are dropped.
  void shutdown();

 private:
  void workerMain();

  std::mutex mutex_;
  std::condition_variable wake_;
  std::deque<std::function<void()>> queue_;
  std::vector<std::thread> threads_;
  bool stopping_ = false;
};

// Runs work() on the executor and then(result) back on the loop.
template <class Work, class Then>
void runOffLoop(Executor& executor, EventLoop& loop, Work work, Then then) {
  executor.submit([&loop, work = std::move(work), then = std::move(then)]() mutable {
    using R = std::invoke_result_t<Work&>;
    if constexpr (std::is_void_v<R>) {
      work();
      loop.post([then = std::move(then)]() mutable { then(); });
    } else {
      auto result = std::make_shared<R>(work());
      loop.post([then = std::move(then), result]() mutable { then(std::move(*result)); });
    }
  });
}

}  // namespace velmora::runtime
