/*
 * Builds a fallback print request id from an order id, a time in milliseconds and a process id.
 * request_id_base trims the order id, turns each white space into "-" and keeps at most 24 code
 * points. generate_request_id packs the time, the process id and that base into a byte message,
 * hashes it with SipHash-1-3 under zero keys and appends the hash as 16 hex digits. The siphash
 * template is defined here and explicitly instantiated for 1-3 and 2-4 rounds, so only those two
 * round counts link.
 */
#include "host/printing/request_id.hpp"

#include <cstdio>

#include "host/core/utf8.hpp"

namespace velmora::host {
namespace {

// Rotates left by b bits; the rounds below pass 13, 16, 17, 21 and 32.
constexpr std::uint64_t rotl(std::uint64_t x, int b) {
  return (x << b) | (x >> (64 - b));
}

struct SipState {
  std::uint64_t v0, v1, v2, v3;

  // One mixing round over all four lanes; it runs c times per block and d times at the end.
  void round() {
    v0 += v1;
    v1 = rotl(v1, 13);
    v1 ^= v0;
    v0 = rotl(v0, 32);
    v2 += v3;
    v3 = rotl(v3, 16);
    v3 ^= v2;
    v0 += v3;
    v3 = rotl(v3, 21);
    v3 ^= v0;
    v2 += v1;
    v1 = rotl(v1, 17);
    v1 ^= v2;
    v2 = rotl(v2, 32);
  }
};

// Reads n bytes little-endian into the low end of a word, with n at most 8; n of 0 gives 0. For
// example, the bytes 01 02 give 0x0201.
std::uint64_t load_le(const unsigned char* p, std::size_t n) {
  std::uint64_t value = 0;
  for (std::size_t i = 0; i < n; ++i) value |= static_cast<std::uint64_t>(p[i]) << (8 * i);
  return value;
}

void append_le(std::string& out, std::uint64_t value, int bytes) {
  for (int i = 0; i < bytes; ++i) out.push_back(static_cast<char>((value >> (8 * i)) & 0xFF));
}

}  // namespace

template <int c, int d>
std::uint64_t siphash(std::uint64_t k0, std::uint64_t k1, std::string_view data) {
  SipState s{k0 ^ 0x736f6d6570736575ULL, k1 ^ 0x646f72616e646f6dULL, k0 ^ 0x6c7967656e657261ULL,
             k1 ^ 0x7465646279746573ULL};
  const auto* p = reinterpret_cast<const unsigned char*>(data.data());
  const std::size_t n = data.size();
  std::size_t i = 0;
  // Each full 8-byte block is xored into v3, mixed c times, then xored into v0.
  for (; i + 8 <= n; i += 8) {
    const std::uint64_t m = load_le(p + i, 8);
    s.v3 ^= m;
    for (int r = 0; r < c; ++r) s.round();
    s.v0 ^= m;
  }
  // The final block holds the 0 to 7 leftover bytes, with the input length modulo 256 in its top
  // byte. A 20-byte input leaves 4 bytes and puts 0x14 on top.
  const std::uint64_t last = (static_cast<std::uint64_t>(n & 0xFF) << 56) | load_le(p + i, n - i);
  s.v3 ^= last;
  for (int r = 0; r < c; ++r) s.round();
  s.v0 ^= last;
  // This xor marks finalisation before the d closing rounds; the result folds all four lanes into
  // one word.
  s.v2 ^= 0xFF;
  for (int r = 0; r < d; ++r) s.round();
  return s.v0 ^ s.v1 ^ s.v2 ^ s.v3;
}

template std::uint64_t siphash<1, 3>(std::uint64_t, std::uint64_t, std::string_view);
template std::uint64_t siphash<2, 4>(std::uint64_t, std::uint64_t, std::string_view);

std::string request_id_base(const std::optional<std::string>& order_id) {
  const std::string source = order_id ? trim_unicode(*order_id) : std::string("print");
  std::string base;
  std::size_t pos = 0;
  // kept counts code points, not bytes, so a multi-byte character counts once toward the 24.
  for (int kept = 0; kept < 24 && pos < source.size(); ++kept) {
    const std::size_t start = pos;
    const char32_t c = next_code_point(source, pos);
    if (is_unicode_white_space(c)) {
      base += '-';
    } else {
      // Copies the character's original bytes, from start to where next_code_point left pos.
      base.append(source, start, pos - start);
    }
  }
  return base;
}

std::string generate_request_id(const std::optional<std::string>& order_id, std::uint64_t now_ms,
                                std::uint32_t process_id) {
  const std::string base = request_id_base(order_id);
  std::string message;
  append_le(message, now_ms, 8);  // the low half of the 128-bit time ...
  append_le(message, 0, 8);       // ... and its high half
  append_le(message, process_id, 4);
  message += base;
  message.push_back(static_cast<char>(0xFF));
  char hex[17];
  // "%016llx" always gives exactly 16 lower-case digits, and hex holds those plus the terminator.
  // A hash of 0xabc prints as 0000000000000abc.
  std::snprintf(hex, sizeof hex, "%016llx",
                static_cast<unsigned long long>(siphash<1, 3>(0, 0, message)));
  // For the order id "  A 1 " the base is "A-1", so the id is "A-1-" followed by the digits; with
  // no order id the base is "print".
  return base + "-" + hex;
}

}  // namespace velmora::host
