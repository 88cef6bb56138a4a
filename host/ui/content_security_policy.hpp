#pragma once

#include <string>

namespace velmora::host {

// The hosts named by the policy's connect-src, set at build time.
struct CspHosts {
  std::string bridge_origin;  // the web view's IPC host over HTTP
  std::string dev_server;     // host:port of the development server; empty: not listed
  std::string telegram_api;   // the Bot API's HTTPS origin
};

// The hosts this build was configured with.
CspHosts build_csp_hosts();

// The Content-Security-Policy header value sent with the screens.
std::string content_security_policy(const CspHosts& hosts);

}  // namespace velmora::host
