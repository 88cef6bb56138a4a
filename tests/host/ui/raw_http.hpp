#pragma once

#include <chrono>
#include <map>
#include <string>

namespace velmora::testing {

// A response as it came off the wire: headers keyed in lower case, the body de-chunked but not
// decompressed.
struct RawResponse {
  int status = 0;
  std::multimap<std::string, std::string> headers;
  std::string body;

  bool has(const std::string& name) const { return headers.count(name) > 0; }
  std::string header(const std::string& name) const;
};

// One TCP connection to 127.0.0.1, written and read byte for byte, so a test sends exactly the
// request line and headers it means (an HTTP library would normalise the path or the Host).
class RawConnection {
 public:
  explicit RawConnection(int port);
  ~RawConnection();
  RawConnection(const RawConnection&) = delete;
  RawConnection& operator=(const RawConnection&) = delete;

  void send(const std::string& bytes);
  // Reads until `marker` has arrived (true) or the connection ended or `limit` passed (false).
  bool readUntil(const std::string& marker, std::chrono::milliseconds limit);
  // Reads one complete response (Content-Length, chunked or until the connection ends).
  RawResponse readResponse(std::chrono::milliseconds limit = std::chrono::seconds(10));
  const std::string& received() const { return buffer_; }

 private:
  bool readMore(std::chrono::milliseconds limit);
  int fd_ = -1;
  std::string buffer_;
};

// Sends one request with "Connection: close" and returns the response.
RawResponse rawRequest(int port, const std::string& requestText);

}  // namespace velmora::testing
