#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "host/printing/outcome.hpp"

namespace velmora::host {

// The ESC/POS bytes written as hexadecimal text, two digits a byte, high digit first; either
// case. The text is trimmed first; an odd length or any other character (an inner space too) is
// refused with the message the terminal shows.
Outcome<std::string> decode_escpos_hex(std::string_view text);

// Standard base64 (RFC 4648, "+" and "/") with canonical "=" padding and no other character:
// nothing when the text is not exactly that (which includes unused low bits that are not zero).
std::optional<std::string> decode_base64_strict(std::string_view text);

}  // namespace velmora::host
