/*
 * Sorts a failure message into a kind by lowercasing it and testing keyword lists in a fixed
 * order, so the first list with any hit wins.
 */
#include "host/printing/print_error_kind.hpp"

#include <initializer_list>
#include <string>

#include "host/printing/ascii_text.hpp"

namespace velmora::host {

const char* classify_print_error(std::string_view message) {
  const std::string lower = ascii_lower(message);
  const auto contains = [&](std::initializer_list<const char*> words) {
    for (const char* word : words) {
      if (lower.find(word) != std::string::npos) return true;
    }
    return false;
  };
  // A message holding both "timeout" and "connection" is a timeout, since this rule runs first.
  if (contains({"timeout"})) return "timeout";
  if (contains({"ethernet", "tcp", "connection"})) return "ethernet";
  if (contains({"open printer", "start print", "write", "spool"})) return "spooler";
  if (contains({"driver", "not found", "invalid"})) return "driver";
  return "unknown";
}

}  // namespace velmora::host
