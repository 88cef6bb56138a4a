/*
 * Provides a minimal HTTP/1.1 client for tests over a blocking loopback socket. RawConnection
 * keeps every received byte in one buffer, and both readUntil and readResponse consume from it, so
 * bytes past one response stay there for the next read. readResponse splits the head from the body
 * at the first blank line and stores header names in lower case. It then reads the body by
 * Content-Length, by chunked framing, or until the peer closes. rawRequest wraps a single connect,
 * send and read.
 */
#include "tests/host/ui/raw_http.hpp"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <stdexcept>

namespace velmora::testing {
namespace {

// Each byte goes through unsigned char because passing a negative char to tolower is undefined.
std::string lower(std::string s) {
  for (char& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return s;
}

}  // namespace

std::string RawResponse::header(const std::string& name) const {
  // Header names were stored in lower case, so the asked name is lowered too. A missing header
  // gives an empty string, the same as an empty value; has tells the two apart.
  auto it = headers.find(lower(name));
  return it == headers.end() ? std::string() : it->second;
}

RawConnection::RawConnection(int port) {
  fd_ = ::socket(AF_INET, SOCK_STREAM, 0);
  if (fd_ < 0) throw std::runtime_error("socket failed");
  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  addr.sin_port = htons(static_cast<std::uint16_t>(port));
  addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  // The descriptor is closed before throwing because no destructor runs when a constructor throws.
  if (::connect(fd_, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0) {
    ::close(fd_);
    throw std::runtime_error("connect to 127.0.0.1 failed");
  }
}

RawConnection::~RawConnection() {
  if (fd_ >= 0) ::close(fd_);
}

void RawConnection::send(const std::string& bytes) {
  std::size_t sent = 0;
  while (sent < bytes.size()) {
    // MSG_NOSIGNAL makes a write to a closed peer return an error instead of raising SIGPIPE,
    // which would end the test process.
    const auto n = ::send(fd_, bytes.data() + sent, bytes.size() - sent, MSG_NOSIGNAL);
    if (n <= 0) return;  // the server may close early (a refused oversize body)
    sent += static_cast<std::size_t>(n);
  }
}

bool RawConnection::readMore(std::chrono::milliseconds limit) {
  pollfd p{fd_, POLLIN, 0};
  // A timeout or a poll error returns false without reading anything.
  if (::poll(&p, 1, static_cast<int>(limit.count())) <= 0) return false;
  char chunk[16384];
  const auto n = ::recv(fd_, chunk, sizeof chunk, 0);
  // Zero from recv means the peer closed; both that and an error end the read with false.
  if (n <= 0) return false;
  buffer_.append(chunk, static_cast<std::size_t>(n));
  return true;
}

bool RawConnection::readUntil(const std::string& marker, std::chrono::milliseconds limit) {
  // One deadline covers the whole loop, and each poll is given only the time still left.
  const auto deadline = std::chrono::steady_clock::now() + limit;
  while (buffer_.find(marker) == std::string::npos) {
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
        deadline - std::chrono::steady_clock::now());
    if (left.count() <= 0 || !readMore(left)) return false;
  }
  return true;
}

RawResponse RawConnection::readResponse(std::chrono::milliseconds limit) {
  RawResponse r;
  if (!readUntil("\r\n\r\n", limit)) return r;
  const auto headEnd = buffer_.find("\r\n\r\n");
  const std::string head = buffer_.substr(0, headEnd);
  std::string rest = buffer_.substr(headEnd + 4);
  std::size_t pos = head.find("\r\n");
  const std::string statusLine = head.substr(0, pos);
  // In "HTTP/1.1 200 OK" the code starts at index 9 and is 3 characters long. A status line
  // shorter than 12 characters leaves status at 0.
  if (statusLine.size() >= 12) r.status = std::stoi(statusLine.substr(9, 3));
  // pos points at the CR LF that ends the previous line. Each pass takes the text up to the next
  // CR LF, and the last header line runs to the end of head.
  while (pos != std::string::npos && pos < head.size()) {
    const auto next = head.find("\r\n", pos + 2);
    const std::string line =
        head.substr(pos + 2, next == std::string::npos ? std::string::npos : next - pos - 2);
    const auto colon = line.find(':');
    if (colon != std::string::npos) {
      std::string value = line.substr(colon + 1);
      while (!value.empty() && value.front() == ' ') value.erase(0, 1);
      r.headers.emplace(lower(line.substr(0, colon)), value);
    }
    pos = next;
  }
  // Only the bytes after the blank line stay buffered as the start of the body.
  buffer_ = rest;
  if (r.has("content-length")) {
    const auto length = std::stoul(r.header("content-length"));
    // Each readMore gets the full limit again. If the peer closes early, the body comes out
    // shorter than Content-Length.
    while (buffer_.size() < length && readMore(limit)) {
    }
    r.body = buffer_.substr(0, length);
    buffer_.erase(0, std::min(length, buffer_.size()));
  } else if (lower(r.header("transfer-encoding")) == "chunked") {
    // Only whole responses: read until the last chunk.
    while (buffer_.find("\r\n0\r\n\r\n") == std::string::npos &&
           buffer_.rfind("0\r\n\r\n", 0) != 0 && readMore(limit)) {
    }
    // Size lines are hexadecimal, so "400" means 1024 bytes. The 2 added after the data skips that
    // chunk's closing CR LF.
    std::size_t at = 0;
    while (at < buffer_.size()) {
      const auto eol = buffer_.find("\r\n", at);
      if (eol == std::string::npos) break;
      const auto size = std::stoul(buffer_.substr(at, eol - at), nullptr, 16);
      // A zero-size chunk ends the body, and anything after it is dropped together with the
      // buffer.
      if (size == 0) break;
      r.body += buffer_.substr(eol + 2, size);
      at = eol + 2 + size + 2;
    }
    buffer_.clear();
  } else {
    // With no length framing, the body is whatever arrives until the peer closes or a read times
    // out.
    while (readMore(limit)) {
    }
    r.body = buffer_;
    buffer_.clear();
  }
  return r;
}

RawResponse rawRequest(int port, const std::string& requestText) {
  RawConnection connection(port);
  connection.send(requestText);
  return connection.readResponse();
}

}  // namespace velmora::testing
