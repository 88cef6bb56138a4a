/*
 * Runs one blocking Bot API exchange through a fresh libcurl easy handle for each request. Each
 * request fixes the protocol, TLS, proxy and timeout settings, collects the body under a size cap,
 * and then picks a GET, a multipart form or a JSON body. Each handle, form and header list is
 * owned by a unique_ptr, so every early return frees them. A transport failure fills only error
 * and timedOut, while any HTTP status counts as received.
 */
#include "terminal/telegram/http_transport.hpp"

#include <curl/curl.h>

#include <memory>

#include "terminal/runtime/curl_body.hpp"

namespace velmora::telegram {
namespace {

using EasyHandle = std::unique_ptr<CURL, decltype(&curl_easy_cleanup)>;
using MimeHandle = std::unique_ptr<curl_mime, decltype(&curl_mime_free)>;
using HeaderList = std::unique_ptr<curl_slist, decltype(&curl_slist_free_all)>;

MimeHandle buildForm(CURL* handle, const std::vector<FormPart>& parts) {
  // A null mime handle is returned to the caller, which reports it as the client being
  // unavailable.
  MimeHandle mime(curl_mime_init(handle), curl_mime_free);
  if (!mime) return mime;
  for (const auto& part : parts) {
    curl_mimepart* field = curl_mime_addpart(mime.get());
    curl_mime_name(field, part.name.c_str());
    // The value is passed with its size rather than as a C string, so file bytes that contain zero
    // bytes reach the form whole.
    curl_mime_data(field, part.value.data(), part.value.size());
    if (part.filename) curl_mime_filename(field, part.filename->c_str());
    if (part.contentType) curl_mime_type(field, part.contentType->c_str());
  }
  return mime;
}

}  // namespace

CurlHttpTransport::CurlHttpTransport(CurlTransportOptions options) : options_(options) {
  runtime::initialiseCurlOnce();
}

HttpResponse CurlHttpTransport::perform(const HttpRequest& request) {
  HttpResponse response;
  EasyHandle curl(curl_easy_init(), curl_easy_cleanup);
  if (!curl) {
    response.error = "HTTP client unavailable";
    return response;
  }
  CURL* handle = curl.get();
  runtime::CappedBody download;
  download.limit = options_.maxBodyBytes;
  char errorText[CURL_ERROR_SIZE] = {};
  // libcurl reads a timeout of 0 as no limit, so a zero or negative request timeout becomes 1 ms
  // and fails at once instead of never ending.
  const long timeout = request.timeoutMs > 0 ? static_cast<long>(request.timeoutMs) : 1L;

  curl_easy_setopt(handle, CURLOPT_URL, request.url.c_str());
  curl_easy_setopt(handle, CURLOPT_PROTOCOLS_STR, "http,https");
  curl_easy_setopt(handle, CURLOPT_FOLLOWLOCATION, 0L);
  curl_easy_setopt(handle, CURLOPT_SSL_VERIFYPEER, 1L);
  curl_easy_setopt(handle, CURLOPT_SSL_VERIFYHOST, 2L);
  curl_easy_setopt(handle, CURLOPT_NOPROXY, "localhost,127.0.0.1,::1");
  curl_easy_setopt(handle, CURLOPT_TIMEOUT_MS, timeout);
  curl_easy_setopt(handle, CURLOPT_CONNECTTIMEOUT_MS, timeout);
  // Keeps libcurl from using signals for timeouts, which the worker threads calling this need.
  curl_easy_setopt(handle, CURLOPT_NOSIGNAL, 1L);
  runtime::collectInto(handle, download);
  curl_easy_setopt(handle, CURLOPT_ERRORBUFFER, errorText);

  // Both holders are declared outside the branches so the header list and the form stay alive
  // until curl_easy_perform returns, because libcurl uses them by pointer.
  HeaderList headers(nullptr, curl_slist_free_all);
  MimeHandle form(nullptr, curl_mime_free);
  if (request.method == HttpRequest::Method::Get) {
    curl_easy_setopt(handle, CURLOPT_HTTPGET, 1L);
  } else if (!request.form.empty()) {
    form = buildForm(handle, request.form);
    if (!form) {
      response.error = "HTTP client unavailable";
      return response;
    }
    curl_easy_setopt(handle, CURLOPT_MIMEPOST, form.get());
  } else {
    // A POST with neither form parts nor a JSON body sends an empty object.
    const std::string& body = request.jsonBody ? *request.jsonBody : std::string("{}");
    headers.reset(curl_slist_append(nullptr, "Content-Type: application/json"));
    curl_easy_setopt(handle, CURLOPT_HTTPHEADER, headers.get());
    // The size is set before COPYPOSTFIELDS so libcurl copies exactly this many bytes, and the
    // copy lets the body string go out of scope.
    curl_easy_setopt(handle, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(body.size()));
    curl_easy_setopt(handle, CURLOPT_COPYPOSTFIELDS, body.c_str());
  }

  const CURLcode result = curl_easy_perform(handle);
  if (result != CURLE_OK) {
    response.timedOut = result == CURLE_OPERATION_TIMEDOUT;
    // When the capped collector has flagged an oversized body, that cause is reported instead of
    // libcurl's generic write error.
    response.error = download.tooLarge ? "Response larger than " +
                                             std::to_string(options_.maxBodyBytes) + " bytes"
                                       : runtime::curlFailureText(result, errorText);
    return response;
  }
  response.received = true;
  curl_easy_getinfo(handle, CURLINFO_RESPONSE_CODE, &response.status);
  response.body = std::move(download.body);
  return response;
}

}  // namespace velmora::telegram
