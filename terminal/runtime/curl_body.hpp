#pragma once

#include <curl/curl.h>

#include <cstddef>
#include <string>

namespace velmora::runtime {

// libcurl's global set-up, done once per process before the first handle whichever area asks.
void initialiseCurlOnce();

// A response body kept in memory up to a limit, so a misbehaving server can't fill it: past the
// limit curl stops the transfer with a write error and `tooLarge` says why.
struct CappedBody {
  std::string body;
  std::size_t limit = 0;
  bool tooLarge = false;
};

// Points the handle's write callback at `body`, which must outlive the transfer.
void collectInto(CURL* handle, CappedBody& body);

// curl's own detailed text when it wrote one into the error buffer, else its generic text.
std::string curlFailureText(CURLcode result, const char* errorBuffer);

}  // namespace velmora::runtime
