#pragma once

#include <string>
#include <string_view>

namespace velmora::runtime {

// A random version-4 UUID in lower-case canonical form.
std::string randomUuid();

// prefix + "-" + a random UUID ("order-3f2a…"): the identifier of every record the terminal
// creates.
std::string generateId(std::string_view prefix);

// n random bits as lower-case hexadecimal digits (n a multiple of 4, at most 64).
std::string randomHex(int digits);

}  // namespace velmora::runtime
