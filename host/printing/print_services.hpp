#pragma once

#include <chrono>
#include <cstdint>
#include <functional>

#include "host/core/native_settings.hpp"
#include "host/platform/spooler.hpp"
#include "host/printing/ethernet_printer.hpp"
#include "host/printing/fallback_text.hpp"

namespace velmora::host {

// What the printing commands reach outside the process, in one place so that tests can put a
// fake spooler, a loopback printer, short time-outs or a clock of their own in its stead.
struct PrintServices {
  platform::Spooler* spooler = nullptr;
  EthernetTimeouts ethernet_timeouts;
  std::chrono::milliseconds fallback_parse_budget = kFallbackParseBudget;
  // Where a configuration sends Ethernet jobs (the address rules refuse anything but a LAN).
  std::function<Outcome<EthernetTarget>(const EthernetPrinterConfig&)> resolve_target;
  // Milliseconds since the Unix epoch: duplicate windows and generated request ids.
  std::function<std::uint64_t()> wall_clock_ms;
  // Stage durations.
  std::function<std::chrono::steady_clock::time_point()> monotonic;
  std::uint32_t process_id = 0;

  // The machine's spooler and sockets, the real clocks, the 5 s time-outs.
  static PrintServices system();
};

}  // namespace velmora::host
