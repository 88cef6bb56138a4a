/*
 * Makes random identifiers from kernel randomness: version-4 UUIDs, prefixed record ids and short
 * hexadecimal strings.
 */
#include "terminal/runtime/ids.hpp"

#include <sys/random.h>

#include <array>
#include <cstdint>
#include <cstdio>
#include <random>

namespace velmora::runtime {
namespace {

// The kernel's generator; a seeded engine only if it is unavailable.
void fillRandom(std::uint8_t* out, std::size_t size) {
  std::size_t done = 0;
  // getrandom may return fewer bytes than asked, so it is called until the buffer is full or it
  // fails.
  while (done < size) {
    const ssize_t got = getrandom(out + done, size - done, 0);
    if (got <= 0) break;
    done += static_cast<std::size_t>(got);
  }
  // Each fallback byte is the low byte of one engine output; the engine is per thread, so no lock
  // is needed.
  if (done < size) {
    thread_local std::mt19937_64 engine{std::random_device{}()};
    for (; done < size; ++done) out[done] = static_cast<std::uint8_t>(engine());
  }
}

}  // namespace

std::string randomUuid() {
  std::array<std::uint8_t, 16> b{};
  fillRandom(b.data(), b.size());
  // Sets the version nibble to 4 and the two variant bits of byte 8 to 10.
  b[6] = static_cast<std::uint8_t>((b[6] & 0x0F) | 0x40);
  b[8] = static_cast<std::uint8_t>((b[8] & 0x3F) | 0x80);
  // 36 characters plus the terminator.
  char buf[37];
  std::snprintf(buf, sizeof buf,
                "%02x%02x%02x%02x-%02x%02x-%02x%02x-%02x%02x-%02x%02x%02x%02x%02x%02x", b[0], b[1],
                b[2], b[3], b[4], b[5], b[6], b[7], b[8], b[9], b[10], b[11], b[12], b[13], b[14],
                b[15]);
  return buf;
}

std::string generateId(std::string_view prefix) {
  std::string id(prefix);
  id += '-';
  id += randomUuid();
  return id;
}

std::string randomHex(int digits) {
  std::uint64_t value = 0;
  fillRandom(reinterpret_cast<std::uint8_t*>(&value), sizeof value);
  static constexpr char kHex[] = "0123456789abcdef";
  std::string out;
  // Digits come from the most significant requested nibble down: 4 digits print the low 16 bits;
  // zero or fewer digits give an empty string.
  for (int i = digits - 1; i >= 0; --i) out += kHex[(value >> (4 * i)) & 0xF];
  return out;
}

}  // namespace velmora::runtime
