/*
 * Builds the Content-Security-Policy header from build-time host macros; only connect-src varies
 * with them, and an empty host is left out.
 */
#include "host/ui/content_security_policy.hpp"

// Build-time settings (CMake cache variables VELMORA_CSP_*); these are the defaults.
#ifndef VELMORA_CSP_BRIDGE_ORIGIN
#define VELMORA_CSP_BRIDGE_ORIGIN "http://ipc.localhost"
#endif
#ifndef VELMORA_CSP_DEV_SERVER
#define VELMORA_CSP_DEV_SERVER "localhost:1420"
#endif
#ifndef VELMORA_CSP_TELEGRAM_API
#define VELMORA_CSP_TELEGRAM_API "https://api.telegram.org"
#endif

namespace velmora::host {

CspHosts build_csp_hosts() {
  return CspHosts{VELMORA_CSP_BRIDGE_ORIGIN, VELMORA_CSP_DEV_SERVER, VELMORA_CSP_TELEGRAM_API};
}

std::string content_security_policy(const CspHosts& hosts) {
  std::string connect = "'self' ipc:";
  if (!hosts.bridge_origin.empty()) connect += " " + hosts.bridge_origin;
  if (!hosts.dev_server.empty()) {
    connect += " http://" + hosts.dev_server + " ws://" + hosts.dev_server;
  }
  if (!hosts.telegram_api.empty()) connect += " " + hosts.telegram_api;
  // The other directives are fixed, and connect-src keeps 'self' and ipc: even when every host is
  // empty.
  return "default-src 'self'; img-src 'self' asset: data: blob:; style-src 'self' "
         "'unsafe-inline'; script-src 'self'; connect-src " +
         connect;
}

}  // namespace velmora::host
