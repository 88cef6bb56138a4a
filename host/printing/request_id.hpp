#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace velmora::host {

// SipHash with `c` compression and `d` finalisation rounds over `data`, keys k0 and k1.
template <int c, int d>
std::uint64_t siphash(std::uint64_t k0, std::uint64_t k1, std::string_view data);

// A print job's request id when the terminal gives none: the order id trimmed (else "print"),
// white space made "-", cut to 24 characters, then "-" and 16 lower-case hex digits of a
// SipHash-1-3 (zero keys) over the time in ms as 128-bit little-endian, the process id as 32-bit
// little-endian, the base's bytes and one 0xFF byte.
std::string generate_request_id(const std::optional<std::string>& order_id, std::uint64_t now_ms,
                                std::uint32_t process_id);

// The base of a generated request id, as described above.
std::string request_id_base(const std::optional<std::string>& order_id);

}  // namespace velmora::host
