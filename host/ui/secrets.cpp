/*
 * Draws random secrets and compares them, both through libsodium.
 */
#include "host/ui/secrets.hpp"

#include <sodium.h>

#include <array>
#include <stdexcept>

namespace velmora::host {

std::string random_secret_hex() {
  // sodium_init returns 1 when the library is already initialised, so repeated calls pass this
  // check.
  if (sodium_init() < 0) throw std::runtime_error("Unable to start the random generator.");
  std::array<unsigned char, 32> bytes{};
  randombytes_buf(bytes.data(), bytes.size());
  // sodium_bin2hex writes a terminating NUL, so the buffer gets one extra byte, which pop_back
  // then removes.
  std::string hex(bytes.size() * 2 + 1, '\0');
  sodium_bin2hex(hex.data(), hex.size(), bytes.data(), bytes.size());
  hex.pop_back();
  sodium_memzero(bytes.data(), bytes.size());
  return hex;
}

bool secrets_equal(std::string_view a, std::string_view b) {
  // An empty text never matches, not even another empty one, so a missing token or cookie cannot
  // pass.
  if (a.size() != b.size() || a.empty()) return false;
  return sodium_memcmp(a.data(), b.data(), a.size()) == 0;
}

}  // namespace velmora::host
