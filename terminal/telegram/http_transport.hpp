#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <vector>

#include "terminal/runtime/clock.hpp"

namespace velmora::telegram {

// One field of a multipart form: a plain value, or a file when it has a file name.
struct FormPart {
  std::string name;
  std::string value;
  std::optional<std::string> filename;
  std::optional<std::string> contentType;
};

// One HTTP exchange with the Bot API. A request with form parts is sent as multipart; one with a
// JSON body as application/json; a GET carries its parameters in the address.
struct HttpRequest {
  enum class Method { Get, Post };
  Method method = Method::Post;
  std::string url;
  std::optional<std::string> jsonBody;
  std::vector<FormPart> form;
  runtime::Millis timeoutMs = 10'000;
};

// A response of any status, or why none was read.
struct HttpResponse {
  bool received = false;
  long status = 0;
  std::string body;
  bool timedOut = false;
  std::string error;  // transport error text when nothing was received; may hold the address
};

// Blocking and thread-safe: called from worker threads, never from the terminal loop.
class HttpTransport {
 public:
  virtual ~HttpTransport() = default;
  virtual HttpResponse perform(const HttpRequest& request) = 0;
};

struct CurlTransportOptions {
  // Bot API answers are small; a body far past this is refused while it downloads.
  std::size_t maxBodyBytes = 16 * 1024 * 1024;
};

// libcurl, HTTP and HTTPS only, certificates always verified, no redirects, never through a proxy
// for loopback addresses.
class CurlHttpTransport final : public HttpTransport {
 public:
  explicit CurlHttpTransport(CurlTransportOptions options = {});
  HttpResponse perform(const HttpRequest& request) override;

 private:
  CurlTransportOptions options_;
};

}  // namespace velmora::telegram
