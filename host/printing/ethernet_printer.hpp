#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "host/core/native_settings.hpp"
#include "host/platform/tcp_client.hpp"
#include "host/printing/outcome.hpp"

namespace velmora::host {

inline constexpr std::uint16_t kDefaultEthernetPort = 9100;
inline constexpr std::uint16_t kMinEthernetPort = 1024;
inline constexpr std::uint16_t kMaxEthernetPort = 65535;
inline constexpr std::size_t kMaxEthernetPayloadBytes = 300000;
// Payloads shorter than this wait in the write buffer and leave at the flush; longer ones are
// written straight to the socket. The two ways fail with different messages.
inline constexpr std::size_t kEthernetWriteBufferBytes = 8192;

struct EthernetTimeouts {
  std::chrono::milliseconds connect{5000};
  std::chrono::milliseconds write{5000};
  std::chrono::milliseconds read{5000};
};

struct EthernetTarget {
  platform::Ipv4Address address;
  std::uint16_t port = kDefaultEthernetPort;
};

std::string dotted_address(const platform::Ipv4Address& address);
// "a.b.c.d:port", as the messages name a printer.
std::string endpoint_text(const EthernetTarget& target);

// A private LAN IPv4 address (10.x, 172.16-31.x, 192.168.x) in dotted-decimal form, surrounding
// white space allowed. Octets with a leading zero are refused: some readers take them as octal.
Outcome<platform::Ipv4Address> validate_ethernet_ip(std::string_view text);

// Nothing, or the message for a port below 1024.
std::optional<std::string> check_ethernet_port(std::uint16_t port);

// The address and port to print to, from a configuration that is enabled and valid.
Outcome<EthernetTarget> resolve_ethernet_target(const EthernetPrinterConfig& config);

// Writes the bytes to the printer over one TCP connection, closed in every case. Nothing is read
// back. Nothing on success, else the message.
std::optional<std::string> send_ethernet_payload(const EthernetTarget& target,
                                                 std::string_view bytes,
                                                 const EthernetTimeouts& timeouts = {});

}  // namespace velmora::host
