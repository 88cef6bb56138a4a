#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace velmora::host {

// Decodes the code point at pos and advances pos; an invalid sequence yields U+FFFD and moves on
// by one byte, so a scan always ends.
char32_t next_code_point(std::string_view text, std::size_t& pos);

// Unicode White_Space property.
bool is_unicode_white_space(char32_t c);

// Removes leading and trailing Unicode white space.
std::string trim_unicode(std::string_view text);

}  // namespace velmora::host
