#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace velmora::host {

// The rules the UI server applies to every request, kept free of HTTP plumbing.

// The Host header must name this server exactly: "127.0.0.1:<port>". Anything else (a DNS name
// pointing here, "localhost", another port) is a page of another site talking to us.
bool host_header_ok(std::string_view host, int port);

// Origin of a state-changing request: none (same-origin navigation, older clients) or exactly
// this server's origin.
bool origin_ok(const std::optional<std::string>& origin, int port);

// The value of one cookie in a Cookie header, nothing when absent.
std::optional<std::string> cookie_value(std::string_view header, std::string_view name);

// The table key for a request target ("/" is "/index.html"), or nothing when the path is not a
// plain one: percent escapes, backslashes, empty, "." or ".." segments never reach a lookup.
std::optional<std::string> content_path(std::string_view target);

// The name in "/api/<name>" or "/bridge/<name>" from the raw target: letters, digits, "_", "-"
// and inner dots only; no escapes, no query.
std::optional<std::string> call_name(std::string_view target, std::string_view prefix);

// Whether an Accept-Encoding header admits brotli ("br" listed without q=0).
bool accepts_brotli(std::string_view accept_encoding);

}  // namespace velmora::host
