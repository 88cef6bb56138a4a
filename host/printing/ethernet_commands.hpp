#pragma once

#include <memory>

#include "host/core/command_table.hpp"
#include "host/printing/print_services.hpp"

namespace velmora::host {

// The configuration the settings screen reads, saves and tests: get_ethernet_printer,
// set_ethernet_printer, test_ethernet_printer.
void register_ethernet_commands(CommandTable& table, std::shared_ptr<const PrintServices> services);

// What test_ethernet_printer answers.
struct EthernetTestResult {
  bool success = false;
  std::string ip;
  std::uint16_t port = kDefaultEthernetPort;
  std::optional<std::string> error;
  std::uint64_t duration_ms = 0;
};

Json ethernet_test_result_to_json(const EthernetTestResult& result);

// Opens (and at once closes) a connection to the configured printer; never an error for a
// refused configuration. Nothing when the settings lock is poisoned.
std::optional<EthernetTestResult> test_ethernet_printer(AppState& state,
                                                        const PrintServices& services);

}  // namespace velmora::host
