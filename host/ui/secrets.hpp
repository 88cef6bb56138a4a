#pragma once

#include <string>
#include <string_view>

namespace velmora::host {

// 256 bits from the system's cryptographic generator, as 64 lower-case hex characters.
std::string random_secret_hex();

// Equality that takes the same time wherever the texts differ, so a caller can't learn a secret
// byte by byte from response times. Texts of different lengths are unequal.
bool secrets_equal(std::string_view a, std::string_view b);

}  // namespace velmora::host
