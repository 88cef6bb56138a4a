/*
 * Builds the production services: the system spooler, the LAN target resolver, the two real clocks
 * and this process's id.
 */
#include "host/printing/print_services.hpp"

#include "host/platform/process_id.hpp"

namespace velmora::host {

PrintServices PrintServices::system() {
  PrintServices services;
  services.spooler = &platform::system_spooler();
  services.resolve_target = &resolve_ethernet_target;
  services.wall_clock_ms = [] {
    const auto since = std::chrono::system_clock::now().time_since_epoch();
    const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(since).count();
    // A clock before the epoch gives 0 instead of wrapping the unsigned count.
    return ms < 0 ? std::uint64_t{0} : static_cast<std::uint64_t>(ms);
  };
  services.monotonic = [] { return std::chrono::steady_clock::now(); };
  services.process_id = platform::current_process_id();
  return services;
}

}  // namespace velmora::host
