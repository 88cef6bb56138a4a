/*
 * Three-state breaker driven by loop time: failures are counted, the fifth opens it for 30
 * seconds, and then allowRequest half-opens it and lets traffic through. Any success closes it and
 * clears the count and both times. The process-wide instance is built on first use.
 */
#include "terminal/telegram/circuit_breaker.hpp"

namespace velmora::telegram {

bool CircuitBreaker::allowRequest(runtime::Millis now) {
  switch (state_) {
    case State::Closed:
    case State::HalfOpen:
      return true;
    case State::Open:
      // Example: five failures at 1'000 set the probe time to 31'000, so a request at 30'999 is
      // refused and one at 31'000 half-opens the breaker.
      if (nextProbeAt_ && now >= *nextProbeAt_) {
        state_ = State::HalfOpen;
        return true;
      }
      return false;
  }
  return false;
}

void CircuitBreaker::recordSuccess() {
  state_ = State::Closed;
  failureCount_ = 0;
  lastFailureAt_.reset();
  nextProbeAt_.reset();
}

void CircuitBreaker::recordFailure(runtime::Millis now) {
  ++failureCount_;
  lastFailureAt_ = now;
  if (failureCount_ >= kFailureThreshold) {
    state_ = State::Open;
    // Every failure past the threshold moves the probe time on, so the open period restarts from
    // the latest failure.
    nextProbeAt_ = now + kOpenPeriodMs;
  }
}

CircuitSnapshot CircuitBreaker::snapshot() const {
  return CircuitSnapshot{stateName(state_), failureCount_, lastFailureAt_, nextProbeAt_};
}

const char* stateName(CircuitBreaker::State state) {
  switch (state) {
    case CircuitBreaker::State::Closed:
      return "CLOSED";
    case CircuitBreaker::State::Open:
      return "OPEN";
    case CircuitBreaker::State::HalfOpen:
      return "HALF_OPEN";
  }
  // Reached only for a value outside the three enumerators.
  return "CLOSED";
}

CircuitBreaker& processCircuitBreaker() {
  static CircuitBreaker breaker;
  return breaker;
}

}  // namespace velmora::telegram
