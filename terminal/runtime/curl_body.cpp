/*
 * Collects libcurl response bodies into memory under a byte cap and turns curl failures into
 * readable text.
 */
#include "terminal/runtime/curl_body.hpp"

#include <mutex>

namespace velmora::runtime {
namespace {

std::size_t collect(char* data, std::size_t size, std::size_t count, void* userData) {
  auto* capped = static_cast<CappedBody*>(userData);
  const std::size_t bytes = size * count;
  // Example: with limit 10 and 8 bytes held, a 4-byte chunk gives 12 > 10, so none of it is kept;
  // returning a count other than bytes is what makes curl abort.
  if (capped->body.size() + bytes > capped->limit) {
    capped->tooLarge = true;
    return 0;  // curl stops with a write error
  }
  capped->body.append(data, bytes);
  return bytes;
}

}  // namespace

void initialiseCurlOnce() {
  static std::once_flag once;
  std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

void collectInto(CURL* handle, CappedBody& body) {
  curl_easy_setopt(handle, CURLOPT_WRITEFUNCTION, collect);
  curl_easy_setopt(handle, CURLOPT_WRITEDATA, &body);
}

std::string curlFailureText(CURLcode result, const char* errorBuffer) {
  if (errorBuffer != nullptr && errorBuffer[0] != '\0') return errorBuffer;
  return curl_easy_strerror(result);
}

}  // namespace velmora::runtime
