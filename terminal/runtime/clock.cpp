/*
 * Reads the system wall clock as whole milliseconds since the Unix epoch.
 */
#include "terminal/runtime/clock.hpp"

#include <chrono>

namespace velmora::runtime {

Millis SystemClock::nowMs() const {
  using namespace std::chrono;
  return duration_cast<milliseconds>(system_clock::now().time_since_epoch()).count();
}

}  // namespace velmora::runtime
