#include "tests/support/test_printer.hpp"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <stdexcept>

namespace velmora::testing {
namespace {

[[noreturn]] void fail(const char* what) {
  throw std::runtime_error(std::string(what) + ": " + std::strerror(errno));
}

sockaddr_in loopback(std::uint16_t port) {
  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  addr.sin_port = htons(port);
  addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  return addr;
}

// A socket bound to 127.0.0.1 on a port the system picks; `receive_buffer` > 0 shrinks the
// receive buffer that accepted connections inherit.
int bind_loopback(std::uint16_t& port, int receive_buffer = 0) {
  const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd < 0) fail("socket");
  if (receive_buffer > 0) {
    ::setsockopt(fd, SOL_SOCKET, SO_RCVBUF, &receive_buffer, sizeof receive_buffer);
  }
  sockaddr_in addr = loopback(0);
  if (::bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0) fail("bind");
  socklen_t len = sizeof addr;
  if (::getsockname(fd, reinterpret_cast<sockaddr*>(&addr), &len) != 0) fail("getsockname");
  port = ntohs(addr.sin_port);
  return fd;
}

void make_wake_pipe(int (&fds)[2]) {
  if (::pipe2(fds, O_CLOEXEC) != 0) fail("pipe");
}

void wake_and_join(int (&fds)[2], std::thread& thread) {
  const char byte = 1;
  [[maybe_unused]] auto n = ::write(fds[1], &byte, 1);
  if (thread.joinable()) thread.join();
  ::close(fds[0]);
  ::close(fds[1]);
}

// Waits for `fd` to become readable or the wake pipe to fire; false when woken.
bool wait_readable(int fd, int wake) {
  for (;;) {
    pollfd fds[2] = {{fd, POLLIN, 0}, {wake, POLLIN, 0}};
    if (::poll(fds, 2, -1) < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    if (fds[1].revents != 0) return false;
    if (fds[0].revents != 0) return true;
  }
}

}  // namespace

TestPrinter::TestPrinter() {
  listener_ = bind_loopback(port_);
  if (::listen(listener_, 16) != 0) fail("listen");
  make_wake_pipe(wake_);
  thread_ = std::thread([this] { serve(); });
}

TestPrinter::~TestPrinter() {
  wake_and_join(wake_, thread_);
  ::close(listener_);
}

void TestPrinter::serve() {
  while (wait_readable(listener_, wake_[0])) {
    const int conn = ::accept4(listener_, nullptr, nullptr, SOCK_CLOEXEC);
    if (conn < 0) continue;
    std::string job;
    char buf[65536];
    bool stopped = false;
    for (;;) {
      if (!wait_readable(conn, wake_[0])) {
        stopped = true;
        break;
      }
      const ssize_t n = ::read(conn, buf, sizeof buf);
      if (n > 0) {
        job.append(buf, static_cast<std::size_t>(n));
        continue;
      }
      if (n < 0 && errno == EINTR) continue;
      break;  // the sender is done (or gone)
    }
    ::close(conn);
    if (stopped) return;
    {
      std::lock_guard lock(mutex_);
      jobs_.push_back(std::move(job));
    }
    arrived_.notify_all();
  }
}

std::vector<std::string> TestPrinter::jobs() const {
  std::lock_guard lock(mutex_);
  return jobs_;
}

std::vector<std::string> TestPrinter::wait_for_jobs(std::size_t count,
                                                    std::chrono::milliseconds limit) {
  std::unique_lock lock(mutex_);
  arrived_.wait_for(lock, limit, [&] { return jobs_.size() >= count; });
  return jobs_;
}

StalledPrinter::StalledPrinter() {
  listener_ = bind_loopback(port_, 1);  // the system rounds it up to its minimum
  // A small segment size, as small printers announce: on loopback the sender's buffer is sized
  // from it, so the sender blocks after a few tens of kilobytes instead of several megabytes.
  const int segment = 536;
  ::setsockopt(listener_, IPPROTO_TCP, TCP_MAXSEG, &segment, sizeof segment);
  if (::listen(listener_, 16) != 0) fail("listen");
  make_wake_pipe(wake_);
  thread_ = std::thread([this] {
    while (wait_readable(listener_, wake_[0])) {
      const int conn = ::accept4(listener_, nullptr, nullptr, SOCK_CLOEXEC);
      if (conn < 0) continue;
      std::lock_guard lock(mutex_);
      held_.push_back(conn);
    }
  });
}

StalledPrinter::~StalledPrinter() {
  wake_and_join(wake_, thread_);
  for (int fd : held_) ::close(fd);
  ::close(listener_);
}

std::size_t StalledPrinter::accepted() const {
  std::lock_guard lock(mutex_);
  return held_.size();
}

UnansweredListener::UnansweredListener() {
  listener_ = bind_loopback(port_);
  if (::listen(listener_, 0) != 0) fail("listen");
  // Connect until a handshake goes unanswered: from then on the queue is full and nothing here
  // ever accepts.
  for (int i = 0; i < 64; ++i) {
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    if (fd < 0) fail("socket");
    sockaddr_in addr = loopback(port_);
    if (::connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) == 0) {
      queued_.push_back(fd);
      continue;
    }
    if (errno != EINPROGRESS) fail("connect");
    pollfd pfd{fd, POLLOUT, 0};
    if (::poll(&pfd, 1, 200) == 1) {
      queued_.push_back(fd);
      continue;
    }
    ::close(fd);
    return;
  }
  throw std::runtime_error("the loopback accept queue never filled up");
}

UnansweredListener::~UnansweredListener() {
  for (int fd : queued_) ::close(fd);
  ::close(listener_);
}

std::uint16_t closed_loopback_port() {
  std::uint16_t port = 0;
  const int fd = bind_loopback(port);
  ::close(fd);
  return port;
}

}  // namespace velmora::testing
