#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include <nlohmann/json.hpp>

namespace velmora::host {

using Json = nlohmann::json;

enum class PrintMode { Raw, Html };

// The network printer configuration stored in settings.json (checked again where it is used).
// Each field may be null (never saved); a null port means 9100.
struct EthernetPrinterConfig {
  std::optional<bool> enabled;
  std::optional<std::string> ip;  // as entered, untrimmed
  std::optional<std::uint16_t> port;
};

// The host's settings record, the content of settings.json.
struct NativeSettings {
  std::optional<std::string> default_printer;
  PrintMode print_mode = PrintMode::Raw;
  std::optional<bool> auto_start_enabled;
  Json app_settings = nullptr;  // the terminal's own record; null when none
  std::optional<EthernetPrinterConfig> ethernet_printer;
};

}  // namespace velmora::host
