#pragma once

#include <optional>
#include <string>

#include "terminal/runtime/clock.hpp"

namespace velmora::telegram {

// What getCircuitSnapshot reports.
struct CircuitSnapshot {
  std::string state;  // "CLOSED", "OPEN" or "HALF_OPEN"
  int failureCount = 0;
  std::optional<runtime::Millis> lastFailureAt;
  std::optional<runtime::Millis> nextProbeAt;
};

// Stops send traffic to Telegram after repeated failures, so a dead network or a revoked token
// does not cost every alert its full time-out. Lives on the terminal loop only; callers pass the
// loop clock's "now" so the open period runs in virtual time in tests.
class CircuitBreaker {
 public:
  enum class State { Closed, Open, HalfOpen };

  static constexpr int kFailureThreshold = 5;
  static constexpr runtime::Millis kOpenPeriodMs = 30'000;

  // Whether a guarded request may go now. An open breaker whose probe time has come half-opens;
  // while half-open every request goes, not only one probe.
  bool allowRequest(runtime::Millis now);
  void recordSuccess();
  // The count is kept across half-opening, so one failed probe opens the breaker again.
  void recordFailure(runtime::Millis now);

  CircuitSnapshot snapshot() const;
  State state() const { return state_; }

 private:
  State state_ = State::Closed;
  int failureCount_ = 0;
  std::optional<runtime::Millis> lastFailureAt_;
  std::optional<runtime::Millis> nextProbeAt_;
};

const char* stateName(CircuitBreaker::State state);

// The one breaker of the process, shared by every client that does not bring its own.
CircuitBreaker& processCircuitBreaker();

}  // namespace velmora::telegram
