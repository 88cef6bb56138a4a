/*
 * Opens outgoing IPv4 TCP connections with a bounded connect time. tcp_connect starts a
 * non-blocking connect and lets await_connect wait for it with poll. It then switches the socket
 * back to blocking and hands it over as a PosixTcpConnection, which owns the descriptor and closes
 * it when destroyed. Later sends block for at most the time-outs set through set_write_timeout and
 * set_read_timeout.
 */
#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "host/platform/os_error.hpp"
#include "host/platform/tcp_client.hpp"

namespace velmora::host::platform {
namespace {

// Splits milliseconds into whole seconds and the remaining microseconds: 2500 ms gives tv_sec 2
// and tv_usec 500000.
timeval to_timeval(std::chrono::milliseconds timeout) {
  timeval tv{};
  tv.tv_sec = static_cast<time_t>(timeout.count() / 1000);
  tv.tv_usec = static_cast<suseconds_t>((timeout.count() % 1000) * 1000);
  return tv;
}

// Owns exactly one socket descriptor; copying is deleted so that the descriptor is closed once.
class PosixTcpConnection final : public TcpConnection {
 public:
  explicit PosixTcpConnection(int fd) : fd_(fd) {}
  ~PosixTcpConnection() override { ::close(fd_); }
  PosixTcpConnection(const PosixTcpConnection&) = delete;
  PosixTcpConnection& operator=(const PosixTcpConnection&) = delete;

  std::optional<std::string> set_write_timeout(std::chrono::milliseconds timeout) override {
    return set_timeout(SO_SNDTIMEO, timeout);
  }
  std::optional<std::string> set_read_timeout(std::chrono::milliseconds timeout) override {
    return set_timeout(SO_RCVTIMEO, timeout);
  }

  // Sends until every byte is out, since send may accept only part of them. EINTR retries; any
  // other error ends the loop with its text, and the count already sent is not reported.
  std::optional<std::string> write_all(std::string_view bytes) override {
    std::size_t done = 0;
    while (done < bytes.size()) {
      // MSG_NOSIGNAL: a printer that hangs up must give an error, not kill the till.
      const ssize_t n = ::send(fd_, bytes.data() + done, bytes.size() - done, MSG_NOSIGNAL);
      if (n < 0) {
        if (errno == EINTR) continue;
        return system_error_text(errno);
      }
      done += static_cast<std::size_t>(n);
    }
    return std::nullopt;
  }

 private:
  std::optional<std::string> set_timeout(int option, std::chrono::milliseconds timeout) {
    const timeval tv = to_timeval(timeout);
    if (::setsockopt(fd_, SOL_SOCKET, option, &tv, sizeof tv) != 0) return system_error_text(errno);
    return std::nullopt;
  }

  int fd_;
};

// Waits for a non-blocking connect to finish: nothing on success, else the error text.
std::optional<std::string> await_connect(int fd, std::chrono::milliseconds timeout) {
  // The deadline is fixed once, so a poll resumed after EINTR waits only for the time that is
  // left, not the full timeout again.
  const auto deadline = std::chrono::steady_clock::now() + timeout;
  for (;;) {
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
        deadline - std::chrono::steady_clock::now());
    if (left.count() <= 0) return std::string(kConnectTimeoutText);
    pollfd pfd{fd, POLLOUT, 0};
    const int ready = ::poll(&pfd, 1, static_cast<int>(left.count()));
    if (ready < 0) {
      if (errno == EINTR) continue;
      return system_error_text(errno);
    }
    if (ready == 0) return std::string(kConnectTimeoutText);
    // poll reporting the socket writable only means the connect has finished; SO_ERROR tells
    // whether it succeeded or was refused.
    int error = 0;
    socklen_t len = sizeof error;
    if (::getsockopt(fd, SOL_SOCKET, SO_ERROR, &error, &len) != 0) return system_error_text(errno);
    if (error != 0) return system_error_text(error);
    return std::nullopt;
  }
}

}  // namespace

TcpConnectResult tcp_connect(const Ipv4Address& address, std::uint16_t port,
                             std::chrono::milliseconds timeout) {
  TcpConnectResult result;
  const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
  if (fd < 0) {
    result.error = system_error_text(errno);
    return result;
  }
  auto connection = std::make_unique<PosixTcpConnection>(fd);  // closes fd on every path below
  sockaddr_in target{};
  target.sin_family = AF_INET;
  target.sin_port = htons(port);
  std::memcpy(&target.sin_addr.s_addr, address.data(), 4);
  if (::connect(fd, reinterpret_cast<const sockaddr*>(&target), sizeof target) != 0) {
    // EINPROGRESS is the normal answer for a non-blocking socket, and after EINTR the connect also
    // carries on, so both cases wait for its result.
    if (errno != EINPROGRESS && errno != EINTR) {
      result.error = system_error_text(errno);
      return result;
    }
    if (auto error = await_connect(fd, timeout)) {
      result.error = std::move(*error);
      return result;
    }
  }
  // Back to blocking, so that writes wait up to the socket's own time-outs.
  const int flags = ::fcntl(fd, F_GETFL);
  if (flags < 0 || ::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK) != 0) {
    result.error = system_error_text(errno);
    return result;
  }
  result.connection = std::move(connection);
  return result;
}

}  // namespace velmora::host::platform
