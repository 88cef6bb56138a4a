#pragma once

#include <string>
#include <string_view>

namespace velmora::runtime {

// The five characters that could open markup or end an attribute, as entities; every other byte
// is copied as it is, so UTF-8 passes through untouched.
std::string escapeHtml(std::string_view text);

}  // namespace velmora::runtime
