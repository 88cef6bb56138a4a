#pragma once

#include <cstdint>

namespace velmora::runtime {

// Milliseconds since the Unix epoch (UTC): the terminal's single notion of "now".
using Millis = std::int64_t;

// Every "now" and every timer of the terminal reads this clock, so tests can run hours of
// service in virtual time.
class Clock {
 public:
  virtual ~Clock() = default;
  virtual Millis nowMs() const = 0;
};

class SystemClock final : public Clock {
 public:
  Millis nowMs() const override;
};

}  // namespace velmora::runtime
