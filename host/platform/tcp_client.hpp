#pragma once

#include <array>
#include <chrono>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

namespace velmora::host::platform {

using Ipv4Address = std::array<std::uint8_t, 4>;

// One outgoing TCP connection (Windows: Winsock; Linux: POSIX sockets). The socket is closed
// when the object goes away, whatever happened before.
class TcpConnection {
 public:
  virtual ~TcpConnection() = default;

  // Each returns nothing, or the system's error text.
  virtual std::optional<std::string> set_write_timeout(std::chrono::milliseconds timeout) = 0;
  virtual std::optional<std::string> set_read_timeout(std::chrono::milliseconds timeout) = 0;
  // Writes every byte, in as many system writes as it takes; a write blocked longer than the
  // write time-out fails.
  virtual std::optional<std::string> write_all(std::string_view bytes) = 0;
};

// The text that stands for a connect time-out, which has no system error code.
inline constexpr const char* kConnectTimeoutText = "connect timeout";

struct TcpConnectResult {
  std::unique_ptr<TcpConnection> connection;  // set on success
  std::string error;                          // the system's error text, or kConnectTimeoutText
};

// Opens a connection to address:port, giving up after `timeout`.
TcpConnectResult tcp_connect(const Ipv4Address& address, std::uint16_t port,
                             std::chrono::milliseconds timeout);

}  // namespace velmora::host::platform
