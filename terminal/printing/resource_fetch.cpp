/*
 * Downloads a logo source with libcurl in one blocking call. An application path is first joined
 * to the configured base address. The transfer is then limited to HTTP and HTTPS, a few redirects,
 * fixed timeouts and a body cap. Any answer, whatever its status, is returned with its body and
 * content type; only transport failures fill error.
 */
#include "terminal/printing/resource_fetch.hpp"

#include <curl/curl.h>

#include <memory>

#include "terminal/runtime/curl_body.hpp"

namespace velmora::printing {
CurlResourceFetcher::CurlResourceFetcher(HttpFetchOptions options) : options_(std::move(options)) {
  // libcurl's global setup has to be done before any easy handle is created.
  runtime::initialiseCurlOnce();
}

FetchResponse CurlResourceFetcher::fetch(const std::string& source) {
  FetchResponse response;
  std::string url = source;
  if (!source.empty() && source.front() == '/') {
    if (options_.baseUrl.empty()) {
      response.error = "no base address for application paths";
      return response;
    }
    std::string base = options_.baseUrl;
    while (!base.empty() && base.back() == '/') base.pop_back();
    url = base + source;
  }

  std::unique_ptr<CURL, decltype(&curl_easy_cleanup)> curl(curl_easy_init(), curl_easy_cleanup);
  if (!curl) {
    response.error = "curl unavailable";
    return response;
  }
  runtime::CappedBody download;
  download.limit = options_.maxBodyBytes;
  char errorText[CURL_ERROR_SIZE] = {};
  CURL* handle = curl.get();
  curl_easy_setopt(handle, CURLOPT_URL, url.c_str());
  // The first request and every redirect are both limited to HTTP and HTTPS, so file and other
  // schemes are refused.
  curl_easy_setopt(handle, CURLOPT_PROTOCOLS_STR, "http,https");
  curl_easy_setopt(handle, CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
  curl_easy_setopt(handle, CURLOPT_FOLLOWLOCATION, 1L);
  curl_easy_setopt(handle, CURLOPT_MAXREDIRS, 3L);
  curl_easy_setopt(handle, CURLOPT_TIMEOUT_MS, options_.timeoutMs);
  curl_easy_setopt(handle, CURLOPT_CONNECTTIMEOUT_MS, options_.connectTimeoutMs);
  // Signals are not used for timeouts, which keeps the call usable from a worker thread.
  curl_easy_setopt(handle, CURLOPT_NOSIGNAL, 1L);
  runtime::collectInto(handle, download);
  curl_easy_setopt(handle, CURLOPT_ERRORBUFFER, errorText);

  const CURLcode result = curl_easy_perform(handle);
  if (result != CURLE_OK) {
    // A body over the cap aborts the transfer. For that case the size message is given instead of
    // libcurl's generic failure text.
    response.error = download.tooLarge ? "response larger than " +
                                             std::to_string(options_.maxBodyBytes) + " bytes"
                                       : runtime::curlFailureText(result, errorText);
    return response;
  }
  // received is set for every completed exchange, a 404 included; callers test ok() to check for a
  // 2xx status.
  response.received = true;
  curl_easy_getinfo(handle, CURLINFO_RESPONSE_CODE, &response.status);
  char* type = nullptr;
  if (curl_easy_getinfo(handle, CURLINFO_CONTENT_TYPE, &type) == CURLE_OK && type) {
    response.contentType = type;
  }
  response.body = std::move(download.body);
  return response;
}

}  // namespace velmora::printing
