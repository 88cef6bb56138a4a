/*
 * Turns the stored Ethernet printer settings into a checked address and port and sends print bytes
 * to them. Text is trimmed and parsed as strict dotted decimal, then limited to private LAN
 * ranges. Ports below 1024 are refused. resolve_ethernet_target runs these checks in the same
 * order as saving does, and send_ethernet_payload checks the payload size before it connects, sets
 * the time-outs and writes once.
 */
#include "host/printing/ethernet_printer.hpp"

#include "host/core/utf8.hpp"

namespace velmora::host {
namespace {

std::optional<platform::Ipv4Address> parse_dotted_decimal(std::string_view text) {
  platform::Ipv4Address address{};
  std::size_t pos = 0;
  // Each octet takes one to three digits. "1234" stops after "123", and then the '4' fails the dot
  // test or the end test.
  for (int octet = 0; octet < 4; ++octet) {
    if (octet > 0) {
      if (pos >= text.size() || text[pos] != '.') return std::nullopt;
      ++pos;
    }
    const std::size_t start = pos;
    unsigned value = 0;
    while (pos < text.size() && text[pos] >= '0' && text[pos] <= '9' && pos - start < 3) {
      value = value * 10 + static_cast<unsigned>(text[pos] - '0');
      ++pos;
    }
    const std::size_t digits = pos - start;
    // Refuses an empty octet, a value over 255 such as "256", and a leading zero such as "01". A
    // lone "0" is accepted.
    if (digits == 0 || value > 255 || (digits > 1 && text[start] == '0')) return std::nullopt;
    address[static_cast<std::size_t>(octet)] = static_cast<std::uint8_t>(value);
  }
  // Anything after the fourth octet, even a trailing dot, refuses the whole text.
  if (pos != text.size()) return std::nullopt;
  return address;
}

bool is_private_lan(const platform::Ipv4Address& a) {
  return a[0] == 10 || (a[0] == 172 && a[1] >= 16 && a[1] <= 31) || (a[0] == 192 && a[1] == 168);
}

}  // namespace

std::string dotted_address(const platform::Ipv4Address& address) {
  return std::to_string(address[0]) + "." + std::to_string(address[1]) + "." +
         std::to_string(address[2]) + "." + std::to_string(address[3]);
}

std::string endpoint_text(const EthernetTarget& target) {
  return dotted_address(target.address) + ":" + std::to_string(target.port);
}

Outcome<platform::Ipv4Address> validate_ethernet_ip(std::string_view text) {
  using Result = Outcome<platform::Ipv4Address>;
  const std::string trimmed = trim_unicode(text);
  if (trimmed.empty()) return Result::failure("Ethernet printer IP is empty.");
  const auto address = parse_dotted_decimal(trimmed);
  if (!address) {
    // The message echoes the trimmed text, not the raw input.
    return Result::failure("Invalid IPv4 address: \"" + trimmed +
                           "\". Use format like 192.168.1.100.");
  }
  if (!is_private_lan(*address)) {
    return Result::failure("Ethernet printer IP " + dotted_address(*address) +
                           " is not in a private LAN range (10.x, 172.16-31.x, 192.168.x). Only "
                           "local network printers are supported.");
  }
  return Result::success(*address);
}

std::optional<std::string> check_ethernet_port(std::uint16_t port) {
  // A uint16_t can't exceed 65535, so only the lower bound needs testing; the upper bound appears
  // only in the message.
  if (port >= kMinEthernetPort) return std::nullopt;
  return "Ethernet printer port " + std::to_string(port) + " is outside allowed range (" +
         std::to_string(kMinEthernetPort) + "-" + std::to_string(kMaxEthernetPort) + ").";
}

Outcome<EthernetTarget> resolve_ethernet_target(const EthernetPrinterConfig& config) {
  using Result = Outcome<EthernetTarget>;
  if (config.enabled != true) return Result::failure("Ethernet printing is not enabled.");
  if (!config.ip) return Result::failure("Ethernet printer IP is not configured.");
  auto address = validate_ethernet_ip(*config.ip);
  if (!address.ok()) return Result::failure(address.error);
  // An omitted port means 9100, as when saving.
  const std::uint16_t port = config.port.value_or(kDefaultEthernetPort);
  if (auto refused = check_ethernet_port(port)) return Result::failure(*refused);
  return Result::success(EthernetTarget{*address.value, port});
}

std::optional<std::string> send_ethernet_payload(const EthernetTarget& target,
                                                 std::string_view bytes,
                                                 const EthernetTimeouts& timeouts) {
  // Both size checks come before any connection is opened. Exactly 300000 bytes is still accepted.
  if (bytes.empty()) return std::string("Ethernet print payload is empty.");
  if (bytes.size() > kMaxEthernetPayloadBytes) {
    return std::string("Ethernet print payload is too large.");
  }
  const std::string where = endpoint_text(target);
  auto connected = platform::tcp_connect(target.address, target.port, timeouts.connect);
  if (!connected.connection)
    return "Ethernet connection to " + where + " failed: " + connected.error;
  // Any early return below drops `connected` and so closes the socket.
  auto& connection = *connected.connection;  // closed when `connected` goes, on every path
  if (auto error = connection.set_write_timeout(timeouts.write)) {
    return "Unable to set Ethernet write timeout: " + *error;
  }
  // Set as well, though nothing is read back.
  if (auto error = connection.set_read_timeout(timeouts.read)) {
    return "Unable to set Ethernet read timeout: " + *error;
  }
  // Both branches call write_all in the same way. They differ only in the wording of the failure:
  // "write" for 8192 bytes and more, "flush" for fewer.
  if (bytes.size() >= kEthernetWriteBufferBytes) {
    if (auto error = connection.write_all(bytes)) {
      return "Ethernet write to " + where + " failed: " + *error;
    }
    return std::nullopt;
  }
  // Buffered: the bytes go out when the buffer is flushed.
  if (auto error = connection.write_all(bytes)) {
    return "Ethernet flush to " + where + " failed: " + *error;
  }
  return std::nullopt;
}

}  // namespace velmora::host
