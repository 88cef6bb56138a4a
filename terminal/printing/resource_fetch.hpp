#pragma once

#include <cstddef>
#include <string>

namespace velmora::printing {

// What one GET gave: a response (any status) or a transport error.
struct FetchResponse {
  bool received = false;
  long status = 0;
  std::string contentType;
  std::string body;
  std::string error;  // when nothing was received

  bool ok() const { return received && status >= 200 && status < 300; }
};

// Fetches the logo when its source is an address rather than an inline image. Blocking: call it
// from a worker, never from the event loop.
class ResourceFetcher {
 public:
  virtual ~ResourceFetcher() = default;
  virtual FetchResponse fetch(const std::string& source) = 0;
};

struct HttpFetchOptions {
  long timeoutMs = 5000;
  long connectTimeoutMs = 3000;
  // A logo is a few hundred kilobytes; anything far larger is refused while it downloads.
  std::size_t maxBodyBytes = 8 * 1024 * 1024;
  // Origin that application paths ("/logo.png") are resolved against, e.g. the loopback address
  // of the till's own screen server. Empty: such paths can't be fetched.
  std::string baseUrl;
};

// HTTP and HTTPS only (redirects included), through libcurl.
class CurlResourceFetcher final : public ResourceFetcher {
 public:
  explicit CurlResourceFetcher(HttpFetchOptions options = {});
  FetchResponse fetch(const std::string& source) override;

 private:
  HttpFetchOptions options_;
};

}  // namespace velmora::printing
