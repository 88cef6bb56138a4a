/*
 * Serves the settings screen's three Ethernet-printer commands from the shared settings record.
 * The read and the test both go through stored_config, which takes the settings lock briefly and
 * hands out a copy, so neither holds the lock while it validates or connects. Saving validates the
 * decoded configuration before it takes the lock, then changes memory and the file under it and
 * throws only after the lock is released. The test resolves the stored configuration to an address
 * and port, opens one TCP connection, logs the attempt and times it with the injected monotonic
 * clock.
 */
#include "host/printing/ethernet_commands.hpp"

#include "host/core/main_log.hpp"
#include "host/settings/settings_codec.hpp"
#include "host/settings/settings_store.hpp"

namespace velmora::host {
namespace {

constexpr const char* kReadFailed = "Unable to read settings right now.";
constexpr const char* kUpdateFailed = "Unable to update settings right now.";

// A copy, so callers never hold the lock. When nothing is stored, a default configuration comes
// back; its `enabled` is not true, so the test reports "not enabled".
std::optional<EthernetPrinterConfig> stored_config(AppState& state) {
  auto settings = state.settings.lock();
  if (settings.poisoned()) return std::nullopt;
  return settings->ethernet_printer.value_or(EthernetPrinterConfig{});
}

// An enabled configuration must name a LAN address and an unprivileged port; a disabled one is
// kept as it is, whatever it holds.
void check_before_saving(const EthernetPrinterConfig& config) {
  // An unset `enabled` fails `!= true` as well, so it counts as disabled and nothing is checked.
  if (config.enabled != true) return;
  if (!config.ip) throw CommandError("Ethernet printer IP is required when enabling.");
  auto address = validate_ethernet_ip(*config.ip);
  if (!address.ok()) throw CommandError(address.error);
  // An omitted port is checked as 9100 and passes; 80 would be refused here before anything is
  // stored.
  if (auto refused = check_ethernet_port(config.port.value_or(kDefaultEthernetPort))) {
    throw CommandError(*refused);
  }
}

Json set_ethernet_printer(AppState& state, const CommandArgs& args) {
  std::string why;
  auto config = decode_ethernet_printer(args.object("config"), &why);
  if (!config) args.reject("config", why);
  // Validation throws before the lock is taken, so a refused configuration leaves both memory and
  // the file untouched.
  check_before_saving(*config);
  std::optional<std::string> failure;
  {
    // Nothing may be thrown while the lock is held: that would poison it for good.
    auto settings = state.settings.lock();
    if (settings.poisoned()) {
      failure = kUpdateFailed;
    } else {
      // The record in memory keeps the new value even when the file can't be written.
      settings->ethernet_printer = *config;
      failure = persist_settings(state.settings_path, *settings);
    }
  }
  // Thrown only once the lock scope has ended, which keeps the lock clean.
  if (failure) throw CommandError(*failure);
  append_main_log(state.log_path, "ethernet-printer config updated");
  return nullptr;
}

std::uint64_t elapsed_ms(const PrintServices& services,
                         std::chrono::steady_clock::time_point start) {
  const auto ms =
      std::chrono::duration_cast<std::chrono::milliseconds>(services.monotonic() - start).count();
  // A clock reading earlier than `start` gives 0 rather than wrapping to a huge unsigned value.
  return ms < 0 ? 0 : static_cast<std::uint64_t>(ms);
}

}  // namespace

Json ethernet_test_result_to_json(const EthernetTestResult& r) {
  return Json{{"success", r.success},
              {"ip", r.ip},
              {"port", r.port},
              {"error", r.error ? Json(*r.error) : Json(nullptr)},
              {"durationMs", r.duration_ms}};
}

std::optional<EthernetTestResult> test_ethernet_printer(AppState& state,
                                                        const PrintServices& services) {
  const auto start = services.monotonic();
  const auto config = stored_config(state);
  if (!config) return std::nullopt;
  EthernetTestResult result;
  auto target = services.resolve_target(*config);
  // A configuration that can't be resolved is still a result with success false: it reports the
  // raw stored IP and port. For example, a disabled one reports "Ethernet printing is not
  // enabled." No connection is tried and no log line is written.
  if (!target.ok()) {
    result.ip = config->ip.value_or("");
    result.port = config->port.value_or(kDefaultEthernetPort);
    result.error = target.error;
    // The duration is taken on every path, including this early return.
    result.duration_ms = elapsed_ms(services, start);
    return result;
  }
  const EthernetTarget& to = *target.value;
  result.ip = dotted_address(to.address);
  result.port = to.port;
  const std::string fields = "ip=" + result.ip + " port=" + std::to_string(to.port);
  auto connected = platform::tcp_connect(to.address, to.port, services.ethernet_timeouts.connect);
  if (!connected.connection) {
    append_main_log(state.log_path, "ethernet-test failed " + fields + " error=" + connected.error);
    result.error = "Connection to " + endpoint_text(to) + " failed: " + connected.error;
  } else {
    connected.connection.reset();  // nothing is sent: the test is the connection itself
    append_main_log(state.log_path, "ethernet-test success " + fields);
    result.success = true;
  }
  result.duration_ms = elapsed_ms(services, start);
  return result;
}

void register_ethernet_commands(CommandTable& table,
                                std::shared_ptr<const PrintServices> services) {
  table.add("get_ethernet_printer", [](AppState& state, const CommandArgs&) {
    auto config = stored_config(state);
    if (!config) throw CommandError(kReadFailed);
    return ethernet_printer_to_json(*config);
  });
  table.add("set_ethernet_printer", [](AppState& state, const CommandArgs& args) {
    return set_ethernet_printer(state, args);
  });
  // The lambda holds its own copy of the shared pointer, so the services stay alive as long as the
  // table keeps this command.
  table.add("test_ethernet_printer", [services](AppState& state, const CommandArgs&) {
    auto result = test_ethernet_printer(state, *services);
    if (!result) throw CommandError(kReadFailed);
    return ethernet_test_result_to_json(*result);
  });
}

}  // namespace velmora::host
