#include "host/ui/request_rules.hpp"

#include <cctype>
#include <cstdlib>

namespace velmora::host {
namespace {

// Trims only spaces and tabs, the optional whitespace of HTTP header lists.
std::string_view trim(std::string_view s) {
  while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
  while (!s.empty() && (s.back() == ' ' || s.back() == '\t')) s.remove_suffix(1);
  return s;
}

std::string lower(std::string_view s) {
  std::string out(s);
  for (char& c : out) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return out;
}

std::string loopback_authority(int port) {
  return "127.0.0.1:" + std::to_string(port);
}

}  // namespace

bool host_header_ok(std::string_view host, int port) {
  return host == loopback_authority(port);
}

bool origin_ok(const std::optional<std::string>& origin, int port) {
  return !origin || *origin == "http://" + loopback_authority(port);
}

std::optional<std::string> cookie_value(std::string_view header, std::string_view name) {
  while (!header.empty()) {
    const auto semi = header.find(';');
    std::string_view pair = trim(header.substr(0, semi));
    header = semi == std::string_view::npos ? std::string_view() : header.substr(semi + 1);
    const auto eq = pair.find('=');
    // Pairs without '=' are skipped. The first pair whose trimmed name matches wins, so a repeated
    // cookie name yields its first value.
    if (eq == std::string_view::npos) continue;
    if (trim(pair.substr(0, eq)) == name) return std::string(trim(pair.substr(eq + 1)));
  }
  return std::nullopt;
}

std::optional<std::string> content_path(std::string_view target) {
  // The query and fragment are cut off before any check, so "/app.js?v=2" looks up "/app.js".
  const auto query = target.find_first_of("?#");
  std::string_view path = target.substr(0, query);
  if (path.empty() || path.front() != '/') return std::nullopt;
  if (path == "/") return std::string("/index.html");
  std::size_t start = 1;
  // Walks the segments between slashes. A trailing slash leaves an empty last segment, so "/css/"
  // is refused, and so is "//x".
  while (start <= path.size()) {
    const auto end = std::min(path.find('/', start), path.size());
    const std::string_view segment = path.substr(start, end - start);
    if (segment.empty() || segment == "." || segment == "..") return std::nullopt;
    for (char c : segment) {
      const auto u = static_cast<unsigned char>(c);
      // Control characters, space, non-ASCII bytes, '%' and '\\' are refused outright, so no
      // escape can ever be decoded into a path.
      if (u <= 0x20 || u >= 0x7f || c == '%' || c == '\\') return std::nullopt;
    }
    start = end + 1;
  }
  return std::string(path);
}

std::optional<std::string> call_name(std::string_view target, std::string_view prefix) {
  // The prefix is compared on the raw target. Any query makes the name invalid, because '?' is not
  // an allowed character.
  if (target.substr(0, prefix.size()) != prefix) return std::nullopt;
  const std::string_view name = target.substr(prefix.size());
  // Names may be up to 128 characters long. A leading or trailing dot is refused, so ".", ".." and
  // ".x" fail while "a.b" passes.
  if (name.empty() || name.size() > 128 || name.front() == '.' || name.back() == '.') {
    return std::nullopt;
  }
  for (char c : name) {
    if (!std::isalnum(static_cast<unsigned char>(c)) && c != '_' && c != '-' && c != '.') {
      return std::nullopt;
    }
  }
  return std::string(name);
}

bool accepts_brotli(std::string_view accept_encoding) {
  while (!accept_encoding.empty()) {
    const auto comma = accept_encoding.find(',');
    std::string_view item = accept_encoding.substr(0, comma);
    accept_encoding =
        comma == std::string_view::npos ? std::string_view() : accept_encoding.substr(comma + 1);
    const auto semi = item.find(';');
    // Coding names compare case-insensitively, and items other than br are skipped.
    if (lower(trim(item.substr(0, semi))) != "br") continue;
    if (semi == std::string_view::npos) return true;
    // "br;q=0" (any spelling of zero) refuses it.
    std::string_view params = trim(item.substr(semi + 1));
    // Parameters that don't start with q= leave br accepted.
    if (lower(params.substr(0, 2)) != "q=") return true;
    const std::string q(trim(params.substr(2)));
    // strtod reads "0", "0.0" and "0.000" as zero, which refuses br; text that is not a number
    // also reads as zero. The first br item decides, whatever items follow it.
    return std::strtod(q.c_str(), nullptr) > 0.0;
  }
  return false;
}

}  // namespace velmora::host
