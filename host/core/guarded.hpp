#pragma once

#include <exception>
#include <mutex>
#include <utility>

namespace velmora::host {

// A lock with a poisoned flag: when code holding it ends by an exception, the guarded data may be
// half-changed, so the lock stays poisoned for the rest of the process and callers that find it
// so must not use the data.
template <class T>
class Guarded {
 public:
  class Access {
   public:
    Access(std::unique_lock<std::mutex> lock, Guarded& owner)
        : lock_(std::move(lock)), owner_(&owner), exceptions_(std::uncaught_exceptions()) {}
    Access(Access&& other) noexcept
        : lock_(std::move(other.lock_)), owner_(other.owner_), exceptions_(other.exceptions_) {
      other.owner_ = nullptr;
    }
    Access(const Access&) = delete;
    Access& operator=(const Access&) = delete;
    Access& operator=(Access&&) = delete;
    ~Access() {
      if (owner_ && std::uncaught_exceptions() > exceptions_) owner_->poisoned_ = true;
    }

    bool poisoned() const { return owner_->poisoned_; }
    T& operator*() { return owner_->value_; }
    T* operator->() { return &owner_->value_; }

   private:
    std::unique_lock<std::mutex> lock_;
    Guarded* owner_;
    int exceptions_;
  };

  Guarded() = default;
  explicit Guarded(T value) : value_(std::move(value)) {}

  // Always takes the lock; check poisoned() before touching the data.
  Access lock() { return Access(std::unique_lock<std::mutex>(mutex_), *this); }

  bool poisoned() const {
    std::lock_guard lock(mutex_);
    return poisoned_;
  }

 private:
  mutable std::mutex mutex_;
  bool poisoned_ = false;
  T value_{};
};

struct NoData {};

}  // namespace velmora::host
